// The page's side of the web back end, run before the program starts: the canvas, map/ kept in
// the browser's own storage (IndexedDB) across reloads, and the line under the picture.
Module['canvas'] = document.getElementById('canvas');
Module['zulFrames'] = { frames: 0, workMs: 0, resumedAt: performance.now() };
Module['zulMapsStored'] = 0;
Module['zulExitCode'] = null;

function zulStatus(text) {
  document.getElementById('status').textContent = text;
}

// map/ comes back from the browser's storage before the program starts. A save ends by renaming
// the finished file into place; that is when the folder goes back to the storage.
function zulMountMaps() {
  FS.mkdir('/map');
  FS.mount(IDBFS, {}, '/map');
  addRunDependency('zul-maps');
  FS.syncfs(true, function (error) {
    if (error) zulStatus('The saved maps could not be read from the browser\'s storage.');
    removeRunDependency('zul-maps');
  });
  var storing = Promise.resolve();
  var rename = FS.rename;
  FS.rename = function (oldPath, newPath) {
    rename(oldPath, newPath);
    if (!PATH_FS.resolve(newPath).startsWith('/map/')) return;
    storing = storing.then(function () {
      return new Promise(function (resolve) {
        FS.syncfs(false, function (error) {
          if (error) {
            zulStatus('Map 0 could not be kept in the browser\'s storage.');
          } else {
            Module['zulMapsStored']++;
          }
          resolve();
        });
      });
    });
  };
}

Module['preRun'] = (Module['preRun'] || []).concat([zulMountMaps]);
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
