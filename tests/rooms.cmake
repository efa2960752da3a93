# The rooms of tests/ (tests/README.md), a row each in the order they are built: the labels their
# tests carry (the configure fails when a test carries one its row does not name), the rooms they
# build on, and the switches that take them in or leave them out (cmake/test_rooms.cmake).
# apitrace, the package's build, the documents' std::regex and a library preloaded ahead of the
# sanitizers' runtime (the frame recorder) do not work in a sanitizer build.
skelvane_room(harness   LABELS program quick ALWAYS)
skelvane_room(gl        LABELS gl quick      ALWAYS)
skelvane_room(program   LABELS program memcheck)
skelvane_room(scripts   LABELS scripts quick)
skelvane_room(trace     LABELS trace quick                              NOT_WITH SKELVANE_SANITIZE)
skelvane_room(packaging LABELS packaging     BUILDS_ON program          NOT_WITH SKELVANE_SANITIZE)
# The Linux build's frames, which the web's, the Windows' and Wayland's are held against, and the
# recorder that keeps them.
skelvane_room(frames    LABELS program                                 NOT_WITH SKELVANE_SANITIZE)
skelvane_room(wayland   LABELS wayland       BUILDS_ON packaging frames NOT_WITH SKELVANE_SANITIZE)
skelvane_room(windows   LABELS windows       BUILDS_ON program frames   WITH SKELVANE_WINDOWS_TESTS)
skelvane_room(documents LABELS documents quick                          NOT_WITH SKELVANE_SANITIZE)
skelvane_room(web       LABELS web quick     BUILDS_ON program frames   WITH SKELVANE_WEB_TESTS)
