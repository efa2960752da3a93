// Linked into the web build with --js-library: where emscripten's legacy GL emulation and its
// GLUT differ from OpenGL 1.1 and freeglut in ways this program shows, the desktop's behaviour;
// where they cost the page more than they need, less. Each mend is in one place below, under a
// line saying what it mends or saves and in which of the emscripten versions the page is built
// with (cmake/web.cmake names them) that fault is; every fault here is in all of them.

var SkelvaneMends = {
  // The colour material switch and the one loop pass per animation frame, shared by the mends.
  $SkelvaneMendState: {
    colorMaterial: false,
    loopRunning: false,
    framePending: false,
    redisplayPending: false,
    frameRequest: 0,
    paused: false,
    passesBeforePause: 0,
    lines: [null, [], []],

    // A byte of standard output or error without the page's own writer: a line at a time.
    writeLine: function(fd, byte) {
      var line = SkelvaneMendState.lines[fd];
      if (byte != 0 && byte != 10) {
        line.push(byte);
        return;
      }
      (fd == 1 ? out : err)(new TextDecoder().decode(new Uint8Array(line)));
      line.length = 0;
    },
  },

  // Runs once the emulation has put its own glEnable, glDisable, glIsEnabled in place, and
  // before the wasm module takes its imports: the mends that extend the emulation's functions.
  // $GLEmulation first, as emscripten's own GL functions list it: it brings $GLImmediate in order.
  $SkelvaneRuntimeMends__deps: ['$GLEmulation', '$SkelvaneMendState', 'glColor4f'],
  $SkelvaneRuntimeMends__postset: 'SkelvaneRuntimeMends.install();',
  $SkelvaneRuntimeMends: {
    GL_COLOR_MATERIAL: 0x0B57,

    install: function() {
      SkelvaneRuntimeMends.mendColorMaterial();
    },

    // The current colour becomes the ambient and diffuse material while GL_COLOR_MATERIAL is on
    // (OpenGL's default mode): the emulation drops the switch, so lit surfaces came out grey.
    mendColorMaterial: function() {
      var state = SkelvaneMendState;
      var cap = SkelvaneRuntimeMends.GL_COLOR_MATERIAL;
      function trackCurrentColor() {
        // Inside glBegin/glEnd a colour belongs to its vertex, which the emulation's shader
        // cannot carry into the material; this program draws no such primitives.
        if (GLImmediate.mode >= 0) return;
        GLEmulation.materialAmbient.set(GLImmediate.clientColor);
        GLEmulation.materialDiffuse.set(GLImmediate.clientColor);
        // As the emulation's glEnable does: the material is part of the renderer's state.
        if (GLImmediate.lastRenderer) GLImmediate.lastRenderer.cleanup();
      }
      var emulatedEnable = _glEnable;
      _glEnable = _emscripten_glEnable = function(capability) {
        if (capability != cap) return emulatedEnable(capability);
        state.colorMaterial = true;
        trackCurrentColor();
      };
      var emulatedDisable = _glDisable;
      _glDisable = _emscripten_glDisable = function(capability) {
        if (capability != cap) return emulatedDisable(capability);
        state.colorMaterial = false;
      };
      var emulatedIsEnabled = _glIsEnabled;
      _glIsEnabled = _emscripten_glIsEnabled = function(capability) {
        if (capability != cap) return emulatedIsEnabled(capability);
        return state.colorMaterial ? 1 : 0;
      };
      var emulatedColor = _glColor4f;
      _glColor4f = function(red, green, blue, alpha) {
        emulatedColor(red, green, blue, alpha);
        if (state.colorMaterial) trackCurrentColor();
      };
      // Where emscripten_glColor4f is a copy of glColor4f (as in 3.1.6), glColor3f and the other
      // glColor* call the copy; where it is an alias (3.1.69), they call glColor4f itself.
#if typeof LibraryManager.library['emscripten_glColor4f'] == 'function'
      _emscripten_glColor4f = _glColor4f;
#endif
    },
  },

  // Without the file system (-sFILESYSTEM=0, which saves a quarter of the page's JavaScript) the
  // program's standard output still goes byte by byte to the page's Module.stdout, as the file
  // system's terminal gave it; emscripten's stand-in wrote whole lines to the console only.
  // Standard error goes to Module.stderr if the page has one, else a line at a time to the console
  // (here, as emscripten's own line buffer is internal to it in 3.1.69, and not in SYSCALLS).
  fd_write__deps: ['$SkelvaneMendState'],
  fd_write: function(fd, iov, iovcnt, pnum) {
    var write = fd == 1 ? Module['stdout'] : fd == 2 ? Module['stderr'] : null;
    if (!write && fd != 1 && fd != 2) return {{{ cDefine('EBADF') }}};
    var written = 0;
    for (var i = 0; i < iovcnt; i++) {
      var start = {{{ makeGetValue('iov', C_STRUCTS.iovec.iov_base, 'i32') }}};
      var length = {{{ makeGetValue('iov', C_STRUCTS.iovec.iov_len, 'i32') }}};
      iov += {{{ C_STRUCTS.iovec.__size__ }}};
      for (var j = 0; j < length; j++) {
        if (write) write(HEAPU8[start + j]);
        else SkelvaneMendState.writeLine(fd, HEAPU8[start + j]);
      }
      written += length;
    }
    {{{ makeSetValue('pnum', 0, 'written', 'i32') }}};
    return 0;
  },

  // gluLookAt puts the eye where it is asked, as GLU builds it: the emulation handed its
  // arguments to gl-matrix's lookAt in the wrong order and left the camera at the origin.
  gluLookAt__deps: ['$GLEmulation'],
  gluLookAt: function(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ) {
    function normalized(v) {
      var length = Math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      return length == 0 ? v : [v[0] / length, v[1] / length, v[2] / length];
    }
    function cross(a, b) {
      return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    }
    var forward = normalized([centerX - eyeX, centerY - eyeY, centerZ - eyeZ]);
    var side = normalized(cross(forward, [upX, upY, upZ]));
    var up = cross(side, forward);
    var m = new Float32Array([side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                              side[2], up[2], -forward[2], 0, 0, 0, 0, 1]);
    var current = GLImmediate.currentMatrix;
    GLImmediate.matricesModified = true;
    GLImmediate.matrixVersion[current] = (GLImmediate.matrixVersion[current] + 1) | 0;
    GLImmediate.matrixLib.mat4.multiply(GLImmediate.matrix[current], m);
    GLImmediate.matrixLib.mat4.translate(GLImmediate.matrix[current], [-eyeX, -eyeY, -eyeZ]);
  },

  // A uniform is sent to WebGL only when its value changes: the emulation sent every light and
  // material value again with every draw, changed or not (13 uniform4fv of some 33 calls a draw).
  // Each of the emulation's locations is a uniform of its own, asked for once per program, and a
  // program keeps its uniforms' values, so the last value sent through a location is the
  // uniform's. The context's own method is looked up at each call, so that whatever wraps the
  // context's methods later (the tests' counter of WebGL calls) sees the calls that are made.
  $SkelvaneUniformCache: {
    install: function(gl) {
      var held = new WeakMap();
      function unchanged(location, values) {
        var last = held.get(location);
        if (last && last.length == values.length) {
          var i = 0;
          while (i < values.length && Object.is(last[i], values[i])) i++;
          if (i == values.length) return true;
        }
        held.set(location, Array.prototype.slice.call(values));
        return false;
      }
      var context = Object.getPrototypeOf(gl);
      gl['uniform1f'] = function(location, x) {
        if (location && unchanged(location, [x])) return;
        context['uniform1f'].call(gl, location, x);
      };
      gl['uniform4fv'] = function(location, values) {
        if (location && unchanged(location, values)) return;
        context['uniform4fv'].call(gl, location, values);
      };
      gl['uniformMatrix3fv'] = function(location, transpose, values) {
        if (location && !transpose && unchanged(location, values)) return;
        context['uniformMatrix3fv'].call(gl, location, transpose, values);
      };
      gl['uniformMatrix4fv'] = function(location, transpose, values) {
        if (location && !transpose && unchanged(location, values)) return;
        context['uniformMatrix4fv'].call(gl, location, transpose, values);
      };
    },
  },

  // The window takes its title (the page's): the emulation ignored it. Its context is the one the
  // page asked for while the program downloaded (index.html), with what the window needs, among
  // it a drawing buffer kept after it is shown, which the emulation's own attributes would not
  // have kept (clearing could not be switched off); the canvas gives a later request that one.
  glutCreateWindow__deps: ['$GLUT', '$Browser', '$SkelvaneRuntimeMends', '$SkelvaneUniformCache'],
  glutCreateWindow: function(name) {
    document.title = UTF8ToString(name);
    // A browser with WebGL switched off may not define WebGLRenderingContext at all (WebKitGTK),
    // and the emulation's fix of Safari's contexts asks `instanceof` it, which then raises: such
    // a browser has no WebGL, and is told so as any other without it.
    Module.ctx = window['WebGLRenderingContext'] &&
      Browser.createContext(Module['canvas'], true, true);
    if (Module.ctx) {
      SkelvaneUniformCache.install(Module.ctx);
      return 1;
    }
    // freeglut ends the program when it gets no OpenGL context; the page says why.
    if (Module['onNoWebGL']) Module['onNoWebGL']();
    throw 'unwind';
  },

  // The window is the canvas as the page lays it out: its drawing buffer has the canvas's CSS
  // size times devicePixelRatio, so the picture is sharp on a dense screen, and follows every
  // change of that size or density (a resized or rotated window, a zoom, another screen) through
  // the toolkit's own resize path, so the reshape handler gets each new size as freeglut gives
  // it when a desktop window is resized, and then a redisplay. The emulation sized the buffer
  // in CSS pixels once, at glutInitWindowSize, and never again.
  $SkelvaneWindowSize__deps: ['$Browser', 'glutPostRedisplay'],
  $SkelvaneWindowSize: {
    devicePixels: null,  // the canvas's box in device pixels, where the browser reports it

    measured: function() {
      var shown = Module['canvas'].getBoundingClientRect();
      var scale = window.devicePixelRatio || 1;
      var size = [Math.round(shown.width * scale), Math.round(shown.height * scale)];
      // The box in device pixels is the same size snapped to the screen's pixels; under an
      // emulated density Chromium gives the real screen's instead, which is then not taken.
      var box = SkelvaneWindowSize.devicePixels;
      if (box && Math.abs(box[0] - size[0]) <= 1 && Math.abs(box[1] - size[1]) <= 1) return box;
      return size;
    },

    follow: function() {
      var size = SkelvaneWindowSize.measured();
      var canvas = Module['canvas'];
      // freeglut calls the reshape handler only when the size has changed; a hidden canvas has none.
      if (size[0] < 1 || size[1] < 1 || (size[0] == canvas.width && size[1] == canvas.height)) {
        return;
      }
      // Browser's resize listeners hold the one glutInit put there, which calls the reshape handler.
      Browser.setCanvasSize(size[0], size[1]);
      _glutPostRedisplay();
    },

    // A change of density alone leaves the CSS box as it was: a media query on the density says.
    watchDensity: function() {
      var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', function() {
        // What the box last reported in device pixels was at the old density.
        SkelvaneWindowSize.devicePixels = null;
        SkelvaneWindowSize.watchDensity();
        SkelvaneWindowSize.follow();
      }, {once: true});
    },

    start: function() {
      var canvas = Module['canvas'];
      // Before the loop runs there is no reshape handler yet: glutMainLoop calls it first.
      Browser.setCanvasSize.apply(null, SkelvaneWindowSize.measured());
      if (typeof ResizeObserver != 'undefined') {
        var observer = new ResizeObserver(function(entries) {
          var entry = entries[entries.length - 1];
          // Quoted, as the closure compiler keeps them whatever externs it has.
          var box = entry['devicePixelContentBoxSize'] && entry['devicePixelContentBoxSize'][0];
          SkelvaneWindowSize.devicePixels = box ? [box['inlineSize'], box['blockSize']] : null;
          SkelvaneWindowSize.follow();
        });
        try {
          observer.observe(canvas, {'box': 'device-pixel-content-box'});
        } catch (e) {
          observer.observe(canvas);
        }
      }
      if (window.matchMedia) SkelvaneWindowSize.watchDensity();
    },
  },

  glutInitWindowSize__deps: ['$GLUT', '$SkelvaneWindowSize'],
  glutInitWindowSize: function(width, height) {
    GLUT.initWindowWidth = width;
    GLUT.initWindowHeight = height;
    SkelvaneWindowSize.start();
  },

  // One pass of the loop is one animation frame, as freeglut runs a pass: the pending redisplay,
  // then the idle handler, so the ring turns one degree per displayed frame; the emulation ran
  // the idle handler on a 4 ms timer, several times between two frames.
  // The page holds the loop with Module.pauseLoop(paused, passesFirst): after as many more
  // passes as it asks, none runs, neither the idle handler's step nor a redisplay, until it lets
  // go (the page's own pause; the program knows nothing of it).
  $SkelvaneLoop__deps: ['$GLUT', '$SkelvaneMendState', '$callUserCallback'],
  $SkelvaneLoop__postset: "Module['pauseLoop'] = SkelvaneLoop.hold;",
  $SkelvaneLoop: {
    hold: function(paused, passesFirst) {
      var state = SkelvaneMendState;
      state.paused = paused;
      state.passesBeforePause = passesFirst | 0;
      // A pass asked for already does not come either.
      if (paused && state.passesBeforePause == 0 && state.framePending) {
        cancelAnimationFrame(state.frameRequest);
        state.framePending = false;
      }
      SkelvaneLoop.schedule();
    },
    schedule: function() {
      var state = SkelvaneMendState;
      if (!state.loopRunning || state.framePending) return;
      if (state.paused && state.passesBeforePause == 0) return;
      if (!state.redisplayPending && !GLUT.idleFunc) return;
      state.framePending = true;
      state.frameRequest = requestAnimationFrame(SkelvaneLoop.pass);
    },
    pass: function() {
      var state = SkelvaneMendState;
      state.framePending = false;
      if (state.paused) {
        if (state.passesBeforePause == 0) return;
        state.passesBeforePause--;
      }
      callUserCallback(function() {
        if (state.redisplayPending && GLUT.displayFunc) {
          state.redisplayPending = false;
          {{{ makeDynCall('v', 'GLUT.displayFunc') }}}();
        }
        if (GLUT.idleFunc) {{{ makeDynCall('v', 'GLUT.idleFunc') }}}();
      });
      SkelvaneLoop.schedule();
    },
  },

  glutIdleFunc__deps: ['$GLUT', '$SkelvaneLoop'],
  glutIdleFunc: function(func) {
    GLUT.idleFunc = func;
    SkelvaneLoop.schedule();
  },

  glutPostRedisplay__deps: ['$SkelvaneMendState', '$SkelvaneLoop'],
  glutPostRedisplay: function() {
    SkelvaneMendState.redisplayPending = true;
    SkelvaneLoop.schedule();
  },

  glutMainLoop__deps: ['$GLUT', '$SkelvaneMendState', '$SkelvaneLoop', 'glutReshapeWindow',
    'glutPostRedisplay'],
  glutMainLoop: function() {
    _glutReshapeWindow(Module['canvas'].width, Module['canvas'].height);
    SkelvaneMendState.loopRunning = true;
    _glutPostRedisplay();
    throw 'unwind';
  },
};

mergeInto(LibraryManager.library, SkelvaneMends);
