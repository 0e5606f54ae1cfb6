// The page's GLUT: the window is the page's canvas, its events are the
// page's, and its menus are the page's own HTML, so a GLUT program runs in
// a browser as on a desktop: freeglut's calls with freeglut's meanings, as
// far as the demo uses them. It stands in for Emscripten's GLUT, which the
// build leaves out (no menus, no fonts, no window status). Its one window
// draws through a WebGL 1 context that the fixed-function layer draws on;
// the bitmap text, the entry points and the layer's start are glut.cpp's.
//
// The main loop is the browser's: each animation frame runs the idle
// callback, then the display if a redisplay was asked for; events call
// their callbacks as they come. With no idle callback and nothing to
// redraw the page asks for no frames at all, so a program that rests
// costs nothing, and a hidden tab reports GLUT_HIDDEN as a hidden window
// does. Module.glutPace "free" draws without waiting for the next frame
// of the display (for measuring frame rates).

var LibraryTavolinGLUT = {
  $GLUT__deps: ['$GL', '$callUserCallback', '$runtimeKeepalivePop'],
  $GLUT: {
    initTime: 0,
    initWidth: 300,
    initHeight: 300,
    displayMode: 0,
    window: 0,  // 1 while the one window exists
    context: 0,
    running: false,
    ended: false,
    scheduled: false,
    redisplay: false,
    width: 0,
    height: 0,
    visible: true,
    funcs: {},  // callback name: table index
    buttons: 0,  // bit per GLUT button held down
    lastX: 0,
    lastY: 0,
    menus: [],  // index id - 1: { func, entries: [{ label, value }] }, null once destroyed
    currentMenu: 0,
    attached: {},  // GLUT button: menu id
    menuElement: null,
    menuOpen: null,  // { id, the button and place that opened it } while a menu shows
    listeners: [],
    resizeObserver: null,
    channel: null,
    text: '',  // the characters drawn since the last swap
    told: false,  // whether the window has had its first status and size
    keptAlive: false,  // whether the loop holds the runtime

    // The callback of that name with its arguments, through Emscripten's
    // guard: exit() ends the program there as it would on a desktop.
    call: function(name, args) {
      var func = GLUT.funcs[name];
      if (!func || GLUT.ended) return;
      callUserCallback(function() {
        getWasmTableEntry(func).apply(null, args);
      });
    },

    listen: function(target, type, handler, options) {
      target.addEventListener(type, handler, options);
      GLUT.listeners.push([target, type, handler, options]);
    },

    // Pixels of the drawing buffer from CSS pixels of the canvas.
    scale: function() {
      return window.devicePixelRatio || 1;
    },

    position: function(event) {
      var canvas = Module['canvas'];
      var rect = canvas.getBoundingClientRect();
      var x = (event.clientX - rect.left) * (canvas.width / (rect.width || 1));
      var y = (event.clientY - rect.top) * (canvas.height / (rect.height || 1));
      GLUT.lastX = Math.floor(x);
      GLUT.lastY = Math.floor(y);
    },

    // GLUT's button from the DOM's: left, middle, right.
    button: function(event) {
      return event.button === 0 ? 0 : event.button === 1 ? 1 : event.button === 2 ? 2 : -1;
    },

    schedule: function() {
      if (GLUT.scheduled || !GLUT.running || GLUT.ended) return;
      if (!GLUT.funcs.idle && !GLUT.redisplay) return;
      GLUT.scheduled = true;
      if (Module['glutPace'] === 'free') {
        if (!GLUT.channel) {
          GLUT.channel = new MessageChannel();
          GLUT.channel.port1.onmessage = GLUT.tick;
        }
        GLUT.channel.port2.postMessage(0);
      } else {
        window.requestAnimationFrame(GLUT.tick);
      }
    },

    tick: function() {
      GLUT.scheduled = false;
      if (!GLUT.running || GLUT.ended) return;
      GLUT.fitCanvas();
      if (GLUT.funcs.idle) GLUT.call('idle', []);
      if (GLUT.redisplay && !GLUT.ended) {
        GLUT.redisplay = false;
        GLUT.call('display', []);
      }
      GLUT.schedule();
    },

    // The canvas takes the size the page gives it, in device pixels, and
    // the program hears of each new size before its next frame.
    fitCanvas: function(tell) {
      var canvas = Module['canvas'];
      var scale = GLUT.scale();
      var width = Math.max(1, Math.round(canvas.clientWidth * scale));
      var height = Math.max(1, Math.round(canvas.clientHeight * scale));
      if (canvas.clientWidth === 0 || canvas.clientHeight === 0) {
        width = canvas.width;
        height = canvas.height;
      }
      if (width === GLUT.width && height === GLUT.height) return;
      canvas.width = width;
      canvas.height = height;
      GLUT.width = width;
      GLUT.height = height;
      if (tell === false) return;
      GLUT.call('reshape', [width, height]);
      GLUT.redisplay = true;
    },

    windowStatus: function() {
      var visible = document.visibilityState !== 'hidden';
      GLUT.visible = visible;
      GLUT.call('windowStatus', [visible ? 1 /* GLUT_FULLY_RETAINED */ : 0 /* GLUT_HIDDEN */]);
      GLUT.call('visibility', [visible ? 1 /* GLUT_VISIBLE */ : 0 /* GLUT_NOT_VISIBLE */]);
      if (visible) GLUT.redisplay = true;
      GLUT.schedule();
    },

    // The page's menu: a list of the current entries where the pointer is.
    openMenu: function(id, event) {
      var menu = GLUT.menus[id - 1];
      if (!menu) return;
      GLUT.closeMenu();
      var element = document.createElement('div');
      element.className = 'glut-menu';
      element.setAttribute('role', 'menu');
      element.style.position = 'fixed';
      element.style.left = event.clientX + 'px';
      element.style.top = event.clientY + 'px';
      element.style.zIndex = '10';
      menu.entries.forEach(function(entry) {
        var item = document.createElement('div');
        item.className = 'glut-menu-entry';
        item.setAttribute('role', 'menuitem');
        item.textContent = entry.label;
        item.addEventListener('mouseup', function(e) {
          // A release over an entry chooses it, as on a desktop, but for the
          // release of the press that opened the menu where it opened it.
          var open = GLUT.menuOpen;
          if (open && (e.button !== open.button || Math.abs(e.clientX - open.x) > 4 || Math.abs(e.clientY - open.y) > 4))
            GLUT.pick(id, entry.value);
        });
        item.addEventListener('click', function() { GLUT.pick(id, entry.value); });
        element.appendChild(item);
      });
      document.body.appendChild(element);
      // Kept inside the window.
      var rect = element.getBoundingClientRect();
      if (rect.right > window.innerWidth) element.style.left = Math.max(0, window.innerWidth - rect.width) + 'px';
      if (rect.bottom > window.innerHeight) element.style.top = Math.max(0, window.innerHeight - rect.height) + 'px';
      GLUT.menuElement = element;
      GLUT.menuOpen = { id: id, button: event.button, x: event.clientX, y: event.clientY };
    },

    closeMenu: function() {
      if (GLUT.menuElement) GLUT.menuElement.remove();
      GLUT.menuElement = null;
      GLUT.menuOpen = null;
    },

    // One choice for each opening: a release over an entry and the click
    // that follows it are one choice.
    pick: function(id, value) {
      if (!GLUT.menuOpen || GLUT.menuOpen.id !== id) return;
      var menu = GLUT.menus[id - 1];
      GLUT.closeMenu();
      if (!menu || GLUT.ended) return;
      // The callback runs with its own menu current, as in freeglut.
      var previous = GLUT.currentMenu;
      GLUT.currentMenu = id;
      callUserCallback(function() { getWasmTableEntry(menu.func)(value); });
      if (GLUT.menus[previous - 1]) GLUT.currentMenu = previous;
      GLUT.schedule();
    },

    // A key's character as GLUT gives it, or -1 for a key it has none for.
    character: function(event) {
      if (event.ctrlKey || event.metaKey || event.altKey) return -1;
      switch (event.key) {
        case 'Escape': return 27;
        case 'Enter': return 13;
        case 'Backspace': return 8;
        case 'Tab': return 9;
        case 'Delete': return 127;
      }
      if (event.key.length === 1) {
        var code = event.key.charCodeAt(0);
        return code < 256 ? code : -1;
      }
      return -1;
    },

    onKeyDown: function(event) {
      if (GLUT.menuOpen) {
        if (event.key === 'Escape') GLUT.closeMenu();
        return;
      }
      var key = GLUT.character(event);
      if (key < 0 || !GLUT.funcs.keyboard) return;
      event.preventDefault();
      GLUT.call('keyboard', [key, GLUT.lastX, GLUT.lastY]);
      GLUT.schedule();
    },

    onMouseDown: function(event) {
      var button = GLUT.button(event);
      if (button < 0) return;
      event.preventDefault();
      Module['canvas'].focus();
      GLUT.position(event);
      if (GLUT.menuOpen) {
        GLUT.closeMenu();
        return;
      }
      var menu = GLUT.attached[button];
      if (menu && GLUT.menus[menu - 1]) {
        GLUT.openMenu(menu, event);
        return;
      }
      GLUT.buttons |= 1 << button;
      GLUT.call('mouse', [button, 0 /* GLUT_DOWN */, GLUT.lastX, GLUT.lastY]);
      GLUT.schedule();
    },

    // Releases and drags anywhere on the page belong to the press on the
    // canvas, as a desktop's pointer grab gives them to the window.
    onMouseUp: function(event) {
      var button = GLUT.button(event);
      if (button < 0 || !(GLUT.buttons & (1 << button))) return;
      GLUT.buttons &= ~(1 << button);
      GLUT.position(event);
      GLUT.call('mouse', [button, 1 /* GLUT_UP */, GLUT.lastX, GLUT.lastY]);
      GLUT.schedule();
    },

    onMouseMove: function(event) {
      GLUT.position(event);
      if (GLUT.buttons) GLUT.call('motion', [GLUT.lastX, GLUT.lastY]);
      GLUT.schedule();
    },

    // Touch, for phones and tablets, in the mouse's terms: one finger is
    // the left button, two the middle (their midpoint), and one finger
    // held still for half a second the right, which opens the menu there.
    touchButton: -1,
    touchTimer: 0,
    touchPoint: function(event) {
      var touches = event.touches, x = 0, y = 0;
      for (var i = 0; i < touches.length; i++) {
        x += touches[i].clientX;
        y += touches[i].clientY;
      }
      return { clientX: x / touches.length, clientY: y / touches.length, button: 2 };
    },

    endTouch: function(point) {
      clearTimeout(GLUT.touchTimer);
      GLUT.touchTimer = 0;
      var button = GLUT.touchButton;
      GLUT.touchButton = -1;
      if (button < 0 || !(GLUT.buttons & (1 << button))) return;
      GLUT.buttons &= ~(1 << button);
      if (point) GLUT.position(point);
      GLUT.call('mouse', [button, 1 /* GLUT_UP */, GLUT.lastX, GLUT.lastY]);
      GLUT.schedule();
    },

    onTouchStart: function(event) {
      event.preventDefault();
      if (GLUT.menuOpen) {
        GLUT.closeMenu();
        return;
      }
      var point = GLUT.touchPoint(event);
      GLUT.endTouch(point);
      var button = event.touches.length === 1 ? 0 : 1;
      GLUT.position(point);
      GLUT.touchButton = button;
      GLUT.buttons |= 1 << button;
      GLUT.call('mouse', [button, 0 /* GLUT_DOWN */, GLUT.lastX, GLUT.lastY]);
      GLUT.schedule();
      if (button === 0) {
        var started = { x: GLUT.lastX, y: GLUT.lastY };
        GLUT.touchTimer = setTimeout(function() {
          GLUT.touchTimer = 0;
          var menu = GLUT.attached[2 /* GLUT_RIGHT_BUTTON */];
          if (GLUT.ended || GLUT.touchButton !== 0 || Math.abs(GLUT.lastX - started.x) > 8 ||
              Math.abs(GLUT.lastY - started.y) > 8 || !menu || !GLUT.menus[menu - 1]) return;
          GLUT.endTouch(null);
          GLUT.openMenu(menu, point);
        }, 500);
      }
    },

    onTouchMove: function(event) {
      event.preventDefault();
      if (GLUT.touchButton < 0) return;
      GLUT.position(GLUT.touchPoint(event));
      GLUT.call('motion', [GLUT.lastX, GLUT.lastY]);
      GLUT.schedule();
    },

    onTouchEnd: function(event) {
      event.preventDefault();
      GLUT.endTouch(event.touches.length ? GLUT.touchPoint(event) : null);
    },

    onPageDown: function(event) {
      if (GLUT.menuOpen && GLUT.menuElement && !GLUT.menuElement.contains(event.target) &&
          event.target !== Module['canvas']) GLUT.closeMenu();
    },

    stop: function() {
      GLUT.running = false;
      GLUT.ended = true;
      if (GLUT.keptAlive) {
        GLUT.keptAlive = false;
        runtimeKeepalivePop();
      }
      GLUT.closeMenu();
      GLUT.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2], l[3]); });
      GLUT.listeners = [];
      if (GLUT.resizeObserver) GLUT.resizeObserver.disconnect();
      GLUT.resizeObserver = null;
    },
  },

  glutInit__deps: ['$GLUT'],
  glutInit: function(argcp, argv) {
    GLUT.initTime = performance.now();
    Module['glutStop'] = GLUT.stop;
  },

  glutInitWindowSize__deps: ['$GLUT'],
  glutInitWindowSize: function(width, height) {
    GLUT.initWidth = width;
    GLUT.initHeight = height;
  },

  glutInitWindowPosition: function(x, y) {},

  glutInitDisplayMode__deps: ['$GLUT'],
  glutInitDisplayMode: function(mode) {
    GLUT.displayMode = mode;
  },

  // The one window: the page's canvas, with a WebGL 1 context that has
  // what the display mode asks for and nothing more (no alpha unless
  // asked, so the page never shows through; no multisampling unless asked).
  // 0, with the reason on stderr, when there is none; glut.cpp then ends
  // the program as freeglut does.
  glutOpenCanvas__deps: ['$GLUT', '$GL', 'exit'],
  glutOpenCanvas: function(title) {
    var canvas = Module['canvas'];
    if (GLUT.window || !canvas) {
      err('freeglut (engine): ' + (canvas ? 'this page has one window only' : 'this page has no canvas'));
      return 0;
    }
    if (canvas.clientWidth === 0 || canvas.clientHeight === 0) {
      canvas.width = GLUT.initWidth;
      canvas.height = GLUT.initHeight;
    }
    var mode = GLUT.displayMode;
    var attributes = {
      majorVersion: 1, minorVersion: 0,
      alpha: (mode & 0x0008 /* GLUT_ALPHA */) != 0,
      depth: (mode & 0x0010 /* GLUT_DEPTH */) != 0,
      stencil: (mode & 0x0020 /* GLUT_STENCIL */) != 0,
      antialias: (mode & 0x0080 /* GLUT_MULTISAMPLE */) != 0,
      premultipliedAlpha: true,
      preserveDrawingBuffer: !!Module['glutPreserveDrawingBuffer'],
      enableExtensionsByDefault: true,
    };
    var context = GL.createContext(canvas, attributes);
    if (!context) {
      err('freeglut (engine): this browser gives the page no WebGL context');
      return 0;
    }
    GL.makeContextCurrent(context);
    GLUT.context = context;
    GLUT.window = 1;
    if (title) document.title = UTF8ToString(title);
    GLUT.fitCanvas(false);
    // A context the browser takes away (a GPU reset, too many contexts)
    // takes every GL object with it: as freeglut ends a program whose
    // display went away, the program ends, with a word.
    GLUT.listen(canvas, 'webglcontextlost', function(e) {
      e.preventDefault();
      if (GLUT.ended) return;
      err('freeglut (engine): the browser took the page\'s WebGL context away; reload the page to start again');
      GLUT.stop();
      callUserCallback(function() { _exit(1); });
    });
    // Right-button presses open the page's menu, not the browser's.
    GLUT.listen(canvas, 'contextmenu', function(e) { e.preventDefault(); });
    GLUT.listen(canvas, 'mousedown', GLUT.onMouseDown);
    GLUT.listen(canvas, 'touchstart', GLUT.onTouchStart, { passive: false });
    GLUT.listen(canvas, 'touchmove', GLUT.onTouchMove, { passive: false });
    GLUT.listen(canvas, 'touchend', GLUT.onTouchEnd, { passive: false });
    GLUT.listen(canvas, 'touchcancel', GLUT.onTouchEnd, { passive: false });
    GLUT.listen(window, 'mouseup', GLUT.onMouseUp);
    GLUT.listen(window, 'mousemove', GLUT.onMouseMove);
    GLUT.listen(window, 'keydown', GLUT.onKeyDown);
    GLUT.listen(document, 'mousedown', GLUT.onPageDown, true);
    GLUT.listen(document, 'visibilitychange', GLUT.windowStatus);
    GLUT.listen(window, 'resize', GLUT.schedule);
    if (typeof ResizeObserver !== 'undefined') {
      GLUT.resizeObserver = new ResizeObserver(function() {
        GLUT.redisplay = true;
        GLUT.schedule();
      });
      GLUT.resizeObserver.observe(canvas);
    }
    return 1;
  },

  // The window goes, and with it every frame and event: the canvas keeps
  // the last frame drawn, and the page hears that the program has ended
  // when it exits.
  glutCloseCanvas__deps: ['$GLUT', '$GL'],
  glutCloseCanvas: function() {
    GLUT.stop();
    GLUT.window = 0;
    GL.makeContextCurrent(0);
  },

  glutCanvasWidth__deps: ['$GLUT'],
  glutCanvasWidth: function() { return Module['canvas'].width; },
  glutCanvasHeight__deps: ['$GLUT'],
  glutCanvasHeight: function() { return Module['canvas'].height; },

  glutGetWindow__deps: ['$GLUT'],
  glutGetWindow: function() { return GLUT.window; },

  glutSetWindow: function(window) {},

  glutSetWindowTitle: function(title) { document.title = UTF8ToString(title); },

  glutPostRedisplay__deps: ['$GLUT'],
  glutPostRedisplay: function() {
    GLUT.redisplay = true;
    GLUT.schedule();
  },

  // The browser shows the drawing buffer when the frame's task ends; the
  // swap (glut.cpp's glutSwapBuffers) leaves the frame's count and its text
  // (glutBitmapCharacter's characters) for the page to read, as a
  // desktop's tests read them from the window.
  glutFrameDone__deps: ['$GLUT'],
  glutFrameDone: function() {
    Module['glutFrames'] = (Module['glutFrames'] || 0) + 1;
    Module['glutText'] = GLUT.text;
    GLUT.text = '';
  },

  glutDrewCharacter__deps: ['$GLUT'],
  glutDrewCharacter: function(character) {
    GLUT.text += String.fromCharCode(character);
  },

  glutGet__deps: ['$GLUT'],
  glutGet: function(type) {
    switch (type) {
      case 0x0066: /* GLUT_WINDOW_WIDTH */ return GLUT.window ? Module['canvas'].width : 0;
      case 0x0067: /* GLUT_WINDOW_HEIGHT */ return GLUT.window ? Module['canvas'].height : 0;
      case 0x01F6: /* GLUT_INIT_WINDOW_WIDTH */ return GLUT.initWidth;
      case 0x01F7: /* GLUT_INIT_WINDOW_HEIGHT */ return GLUT.initHeight;
      case 0x02BC: /* GLUT_ELAPSED_TIME */ return Math.floor(performance.now() - GLUT.initTime) | 0;
    }
    return 0;
  },

  // The loop keeps the program alive until the window goes: a build that
  // ends the runtime when nothing holds it (EXIT_RUNTIME, as the
  // sanitizers' builds do) would otherwise end it after the first event.
  glutMainLoop__deps: ['$GLUT', '$runtimeKeepalivePush'],
  glutMainLoop: function() {
    if (!GLUT.keptAlive) {
      GLUT.keptAlive = true;
      runtimeKeepalivePush();
    }
    GLUT.running = true;
    GLUT.told = true;
    // What a window system tells a new window once: its status, its size
    // and that it wants drawing.
    GLUT.windowStatus();
    GLUT.width = GLUT.height = 0;
    GLUT.fitCanvas();
    GLUT.redisplay = true;
    GLUT.schedule();
    throw 'unwind';
  },

  // One turn of the loop, for a program that runs its own (the frame
  // harness): what a new window is told first, the canvas's size, and a
  // redisplay if one is due. Nothing else can arrive while it runs.
  glutMainLoopEvent__deps: ['$GLUT'],
  glutMainLoopEvent: function() {
    if (!GLUT.window || GLUT.ended) return;
    if (!GLUT.told) {
      GLUT.told = true;
      GLUT.windowStatus();
      GLUT.width = GLUT.height = 0;
    }
    GLUT.fitCanvas();
    if (GLUT.redisplay) {
      GLUT.redisplay = false;
      GLUT.call('display', []);
    }
  },

  glutDisplayFunc__deps: ['$GLUT'],
  glutDisplayFunc: function(func) { GLUT.funcs.display = func; },
  glutReshapeFunc__deps: ['$GLUT'],
  glutReshapeFunc: function(func) { GLUT.funcs.reshape = func; },
  glutKeyboardFunc__deps: ['$GLUT'],
  glutKeyboardFunc: function(func) { GLUT.funcs.keyboard = func; },
  glutMouseFunc__deps: ['$GLUT'],
  glutMouseFunc: function(func) { GLUT.funcs.mouse = func; },
  glutMotionFunc__deps: ['$GLUT'],
  glutMotionFunc: function(func) { GLUT.funcs.motion = func; },
  glutWindowStatusFunc__deps: ['$GLUT'],
  glutWindowStatusFunc: function(func) { GLUT.funcs.windowStatus = func; },
  glutVisibilityFunc__deps: ['$GLUT'],
  glutVisibilityFunc: function(func) { GLUT.funcs.visibility = func; },
  glutIdleFunc__deps: ['$GLUT'],
  glutIdleFunc: function(func) {
    GLUT.funcs.idle = func;
    // Whether the program asks to be called without pause, for the page to read.
    Module['glutIdle'] = !!func;
    GLUT.schedule();
  },

  glutCreateMenu__deps: ['$GLUT'],
  glutCreateMenu: function(func) {
    GLUT.menus.push({ func: func, entries: [] });
    GLUT.currentMenu = GLUT.menus.length;
    return GLUT.currentMenu;
  },

  glutDestroyMenu__deps: ['$GLUT'],
  glutDestroyMenu: function(id) {
    if (!GLUT.menus[id - 1]) return;
    if (GLUT.menuOpen && GLUT.menuOpen.id === id) GLUT.closeMenu();
    GLUT.menus[id - 1] = null;
    for (var button in GLUT.attached)
      if (GLUT.attached[button] === id) delete GLUT.attached[button];
    if (GLUT.currentMenu === id) GLUT.currentMenu = 0;
  },

  glutGetMenu__deps: ['$GLUT'],
  glutGetMenu: function() { return GLUT.currentMenu; },

  glutSetMenu__deps: ['$GLUT'],
  glutSetMenu: function(id) {
    if (GLUT.menus[id - 1]) GLUT.currentMenu = id;
  },

  glutAddMenuEntry__deps: ['$GLUT'],
  glutAddMenuEntry: function(label, value) {
    var menu = GLUT.menus[GLUT.currentMenu - 1];
    if (menu) menu.entries.push({ label: UTF8ToString(label), value: value });
  },

  // Entries are counted from 1, as in freeglut.
  glutChangeToMenuEntry__deps: ['$GLUT'],
  glutChangeToMenuEntry: function(item, label, value) {
    var menu = GLUT.menus[GLUT.currentMenu - 1];
    if (menu && item >= 1 && item <= menu.entries.length)
      menu.entries[item - 1] = { label: UTF8ToString(label), value: value };
  },

  glutRemoveMenuItem__deps: ['$GLUT'],
  glutRemoveMenuItem: function(item) {
    var menu = GLUT.menus[GLUT.currentMenu - 1];
    if (menu && item >= 1 && item <= menu.entries.length) menu.entries.splice(item - 1, 1);
  },

  glutAttachMenu__deps: ['$GLUT'],
  glutAttachMenu: function(button) {
    if (GLUT.menus[GLUT.currentMenu - 1]) GLUT.attached[button] = GLUT.currentMenu;
  },

  glutDetachMenu__deps: ['$GLUT'],
  glutDetachMenu: function(button) {
    delete GLUT.attached[button];
  },
};

autoAddDeps(LibraryTavolinGLUT, '$GLUT');
mergeInto(LibraryManager.library, LibraryTavolinGLUT);
