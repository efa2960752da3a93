// Linked into the web build with --js-library beside the mends: what the page learns of the
// program as it runs. After every key the toolkit hands the program's keyboard handler, whoever
// typed it, the page's Module.onKeyHandled is called, to read the switches from the program
// (web/page_switches.cpp).

var SkelvanePage = {
  // The program's keyboard handler, kept as the toolkit keeps it (emscripten's does no more), and
  // a listener after the toolkit's own: glutInit's, on the window too, which takes (prevents)
  // exactly the keys it hands a handler.
  glutKeyboardFunc__deps: ['$GLUT'],
  glutKeyboardFunc: function(func) {
    GLUT.keyboardFunc = func;
    window.addEventListener('keydown', function(event) {
      if (event.defaultPrevented && Module['onKeyHandled']) Module['onKeyHandled']();
    }, true);
  },
};

mergeInto(LibraryManager.library, SkelvanePage);
