// The page on a phone or tablet: touches on the picture become the mouse, a row of buttons sends
// the keys a phone has no way to type, and the shown picture is fitted to the screen. Touches and
// buttons make the same DOM mouse and key events that a mouse and a keyboard make, so the program
// sees nothing new.
(function () {
  var canvas = Module['canvas'];
  var LONG_PRESS_MS = 500;
  var STILL_DISTANCE = 10;  // CSS pixels a finger may wander and still count as held still
  var LEFT = 0;
  var RIGHT = 2;
  var BUTTONS_HELD = { 0: 1, 2: 2 };  // MouseEvent.buttons for a button held alone

  // ---- Touch as the mouse ----
  // One finger holds the right button, two fingers (or one held still for LONG_PRESS_MS) the left
  // one, which also flies. The first finger down is the cursor until it lifts.
  var fingers = new Map();  // touch identifier -> its last { x, y } on the page
  var cursorFinger = null;
  var cursor = null;  // the cursor finger's last point
  var heldButton = null;
  var pressedAt = null;  // where the cursor finger went down, while it may still become a long press
  var longPressTimer = 0;
  var longPressed = false;

  function sendMouse(type, button) {
    canvas.dispatchEvent(new MouseEvent(type, {
      bubbles: true, cancelable: true, view: window, button: button,
      buttons: type === 'mouseup' ? 0 : BUTTONS_HELD[button] || 0,
      clientX: cursor.x, clientY: cursor.y, screenX: cursor.x, screenY: cursor.y,
    }));
  }

  // A mouse over the page's other parts moves nothing on the canvas; neither does a finger.
  function moveCursor() {
    cursor = fingers.get(cursorFinger);
    var shown = canvas.getBoundingClientRect();
    if (cursor.x < shown.left || cursor.x >= shown.right || cursor.y < shown.top || cursor.y >= shown.bottom) return;
    sendMouse('mousemove', heldButton === null ? 0 : heldButton);
  }

  function holdButton(button) {
    if (button === heldButton) return;
    if (heldButton !== null) sendMouse('mouseup', heldButton);
    heldButton = button;
    sendMouse('mousedown', button);
  }

  function holdForFingers() {
    holdButton(longPressed || fingers.size >= 2 ? LEFT : RIGHT);
  }

  function stopLongPress() {
    clearTimeout(longPressTimer);
    pressedAt = null;
  }

  function startLongPress() {
    pressedAt = cursor;
    longPressTimer = setTimeout(function () {
      pressedAt = null;
      longPressed = true;
      holdButton(LEFT);
    }, LONG_PRESS_MS);
  }

  // The button goes up where the cursor finger was last.
  function releaseEverything() {
    stopLongPress();
    if (heldButton !== null) sendMouse('mouseup', heldButton);
    heldButton = null;
    fingers.clear();
    cursorFinger = null;
    longPressed = false;
  }

  function noteTouches(touches) {
    for (var i = 0; i < touches.length; i++) {
      fingers.set(touches[i].identifier, { x: touches[i].clientX, y: touches[i].clientY });
    }
  }

  // The page neither scrolls, nor zooms, nor selects for a finger on the picture.
  canvas.addEventListener('touchstart', function (event) {
    event.preventDefault();
    Module['zulFocusPicture']();
    var first = fingers.size === 0;
    noteTouches(event.changedTouches);
    if (first) {
      cursorFinger = event.changedTouches[0].identifier;
      moveCursor();
      startLongPress();
    } else {
      stopLongPress();
    }
    holdForFingers();
  }, { passive: false });

  canvas.addEventListener('touchmove', function (event) {
    event.preventDefault();
    noteTouches(event.changedTouches);
    moveCursor();
    if (pressedAt && Math.hypot(cursor.x - pressedAt.x, cursor.y - pressedAt.y) > STILL_DISTANCE) stopLongPress();
  }, { passive: false });

  // Lifting every finger lets go of the button; lifting the cursor finger alone hands the cursor
  // to a finger still down.
  canvas.addEventListener('touchend', function (event) {
    event.preventDefault();
    for (var i = 0; i < event.changedTouches.length; i++) fingers.delete(event.changedTouches[i].identifier);
    if (fingers.size === 0) {
      releaseEverything();
      return;
    }
    if (!fingers.has(cursorFinger)) {
      stopLongPress();
      cursorFinger = fingers.keys().next().value;
      moveCursor();
    }
    holdForFingers();
  }, { passive: false });

  canvas.addEventListener('touchcancel', releaseEverything);

  // ---- Buttons for the keys ----
  var CONTROL = 17;
  // Label, key code, whether Ctrl is held with it, and what it does.
  var KEY_BUTTONS = [
    ['1', 49, false, '1: the dungeon of many small chambers'],
    ['2', 50, false, '2: the dungeon of chambers, corridors and shafts'],
    ['T', 84, false, 'T: turret fire on or off'],
    ['[', 219, false, '[: draw fewer cells around you'],
    [']', 221, false, ']: draw more cells around you'],
    ['castle', 116, false, 'F5: castle walls'],
    ['old brick', 117, false, 'F6: old brick walls'],
    ['paving', 118, false, 'F7: paving walls'],
    ['video game', 119, false, 'F8: video game walls'],
    ['old brick 2', 120, false, 'F9: old brick 2 walls'],
    ['320\u00d7240', 112, false, 'F1: zoom 1'],
    ['640\u00d7480', 113, false, 'F2: zoom 2'],
    ['960\u00d7720', 114, false, 'F3: zoom 3'],
    ['1280\u00d7960', 115, false, 'F4: zoom 4'],
    ['Save', 83, true, 'Ctrl+S: save map 0'],
    ['Load', 76, true, 'Ctrl+L: load map 0'],
    ['End', 27, false, 'Escape: end the program'],
  ];

  function sendKey(type, keyCode, control) {
    var event = new KeyboardEvent(type, { bubbles: true, cancelable: true, view: window, ctrlKey: control, keyCode: keyCode, which: keyCode });
    // Not every browser takes the legacy key code from the event's initialiser.
    if (event.keyCode !== keyCode) Object.defineProperty(event, 'keyCode', { value: keyCode });
    canvas.dispatchEvent(event);
  }

  function pressKey(keyCode, control) {
    if (control) sendKey('keydown', CONTROL, true);
    sendKey('keydown', keyCode, control);
  }

  function releaseKey(keyCode, control) {
    sendKey('keyup', keyCode, control);
    if (control) sendKey('keyup', CONTROL, false);
  }

  // The program reads most keys once a frame, right after showing it, while it waits for the
  // next one. A button's key goes down only then and comes up no sooner than the frame after,
  // so even the quickest tap is seen exactly once, as a key tap is.
  var presses = [];  // { entry, downAt: the frame count when the key went down, or null, lifted }

  Module['zulFrameShown'] = function () {
    if (presses.length === 0) return;
    var frame = Module['zulFrames'].frames;
    presses = presses.filter(function (press) {
      if (press.downAt === null) {
        press.downAt = frame;
        pressKey(press.entry[1], press.entry[2]);
        return true;
      }
      if (press.lifted && frame > press.downAt) {
        releaseKey(press.entry[1], press.entry[2]);
        return false;
      }
      return true;
    });
  };

  function makeKeyButton(entry) {
    var button = document.createElement('button');
    button.type = 'button';
    button.tabIndex = -1;
    button.textContent = entry[0];
    button.title = entry[3];
    button.dataset.key = entry[3].split(':')[0];
    var held = new Map();  // pointer id -> its press
    var release = function (event) {
      if (!held.has(event.pointerId)) return;
      held.get(event.pointerId).lifted = true;
      held.delete(event.pointerId);
    };
    // A press gives the canvas the keyboard, as a tap on the picture does. Cancelling it keeps the
    // button from taking the focus itself, and keeps the browser from sending the mouse events
    // that would follow a touch.
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      Module['zulFocusPicture']();
      if (event.button !== 0 || held.has(event.pointerId)) return;
      button.setPointerCapture(event.pointerId);
      var press = { entry: entry, downAt: null, lifted: false };
      held.set(event.pointerId, press);
      presses.push(press);
    });
    button.addEventListener('mousedown', function (event) { event.preventDefault(); });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
    button.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    return button;
  }

  var row = document.createElement('div');
  row.id = 'keys';
  KEY_BUTTONS.forEach(function (entry) { row.appendChild(makeKeyButton(entry)); });
  document.getElementById('screen').insertAdjacentElement('afterend', row);

  // A page that is hidden or loses the focus hears of no lifted finger or button: everything held
  // is let go then, as the program lets go of its keys.
  var letGo = function () {
    if (fingers.size > 0) releaseEverything();
    presses.forEach(function (press) { press.lifted = true; });
  };
  window.addEventListener('blur', letGo);
  document.addEventListener('visibilitychange', function () { if (document.hidden) letGo(); });

  // ---- The picture fitted to the screen ----
  // The canvas keeps its pixel size (the zoom's); on a screen too small for it the page shows it
  // smaller, never larger, and never wider or taller than the window. In full screen it is as
  // large as the screen allows. The layout viewport's size is taken, not innerHeight: a phone that
  // has zoomed out to show the 960-pixel canvas of the first layout reports a taller innerHeight.
  Module['zulFitCanvas'] = function () {
    var full = Module['zulFullScreenElement'] && Module['zulFullScreenElement']();
    var room = full ?
      Math.min(full.clientWidth / canvas.width, full.clientHeight / canvas.height) :
      Math.min(1, document.documentElement.clientWidth / canvas.width, document.documentElement.clientHeight / canvas.height);
    canvas.style.width = canvas.width * room + 'px';
    canvas.style.height = canvas.height * room + 'px';
  };
  window.addEventListener('resize', Module['zulFitCanvas']);
})();
