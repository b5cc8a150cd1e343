// The page's side of the web back end, run before the program starts: the canvas and the line
// under the picture. map/ in the browser's storage is web_storage.js's.
Module['canvas'] = document.getElementById('canvas');
Module['zulFrames'] = { frames: 0, workMs: 0, resumedAt: performance.now() };
Module['zulExitCode'] = null;

function zulStatus(text) {
  document.getElementById('status').textContent = text;
}

Module['onRuntimeInitialized'] = function () {
  zulStatus('Hold a mouse button to look around; the left one flies. Escape ends the program.');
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
