// The page's side of the web back end, run before the program starts: the canvas, its focus, the
// line under the picture and full screen. map/ in the browser's storage is web_storage.js's.
Module['canvas'] = document.getElementById('canvas');
Module['zulFrames'] = { frames: 0, workMs: 0, resumedAt: performance.now() };
Module['zulExitCode'] = null;

function zulStatus(text) {
  document.getElementById('status').textContent = text;
}

// On a touch screen the line says how fingers steer (web_touch.js).
Module['onRuntimeInitialized'] = function () {
  zulStatus(matchMedia('(pointer: coarse)').matches ?
    'One finger on the picture looks around; two fingers, or one held still for half a second, fly.' :
    'Click into the picture and hold a mouse button to look around; the left one flies. Escape ends the program.');
};
Module['zulFailure'] = '';
Module['zulEnded'] = function (exitCode) {
  Module['zulExitCode'] = exitCode;
  zulStatus(Module['zulFailure'] + 'The program ended with exit code ' + exitCode +
    '. Reload the page to start it again.');
};
Module['canvas'].addEventListener('contextmenu', function (event) { event.preventDefault(); });
// The reason, and what the window system said about the last window that did not open.
Module['zulFailed'] = function (reason, detail) {
  Module['zulFailure'] = 'ZUL ' + reason + (detail ? ' (' + detail + ')' : '') + '. ';
  zulStatus(Module['zulFailure']);
};
// Code that could not be loaded or compiled ends the start here; the error thrown after it says no
// more than this.
Module['onAbort'] = function (what) {
  window.zulPageProblem = window.zulPageProblem || 'ZUL could not start: its code (zul.wasm) did not load (' + (what || 'no reason given') + ').';
  zulStatus(window.zulPageProblem);
};

// The canvas is the program's window and takes the keyboard from a click or a tap on it, always
// and only then: the program cancels the mouse's own focusing, and a page that embeds this one
// keeps its focus until the user clicks into the picture.
(function () {
  var canvas = Module['canvas'];
  Module['zulFocusPicture'] = function () {
    if (Module['zulExitCode'] !== null) return;
    window.focus();
    canvas.focus({ preventScroll: true });
  };
  canvas.addEventListener('mousedown', Module['zulFocusPicture']);
})();

// ---- Full screen ----
// The picture alone goes on the whole screen (web_touch.js fits it); the browser's own Escape
// leaves full screen, and the program does not see that Escape.
(function () {
  var screen = document.getElementById('screen');
  var button = document.getElementById('full-screen');
  var enter = screen.requestFullscreen || screen.webkitRequestFullscreen;
  Module['zulFullScreenElement'] = function () {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  };
  // iPhones give pages no full screen: there the button would do nothing.
  if (!enter || !(document.fullscreenEnabled || document.webkitFullscreenEnabled)) {
    button.hidden = true;
    return;
  }
  button.addEventListener('click', function () {
    var asked = enter.call(screen);
    if (asked && asked.catch) asked.catch(function (error) { zulStatus('The browser refused full screen (' + error.message + ').'); });
  });
  var changed = function () { if (Module['zulFitCanvas']) Module['zulFitCanvas'](); };
  document.addEventListener('fullscreenchange', changed);
  document.addEventListener('webkitfullscreenchange', changed);
})();
