// The page's side of the browser's saves and loads: map/ kept in IndexedDB (one database, one
// record per map file) and read from it as it is whenever the program looks at a map, the
// one-saver-per-map lock across the tabs of this address, "Download map 0", "Keep map 0" and "Open
// a map file", and the storage line under the picture. Run before the program starts.
//
// Limits: every storage call ends within STORAGE_TIME_LIMIT_MS, whatever the browser's storage
// does (a transaction that never completes, an open that is blocked, a lock that never comes), and
// then counts as failed; a store that gave up this way is aborted, so the record stays as it was.
// Only the files directly in map/ are kept. Without Web Locks (a page served over plain HTTP from
// another machine) two tabs can still save at the same moment, and the line says so.
var STORAGE_TIME_LIMIT_MS = 5000;
var STORAGE_DATABASE = 'zul';
var STORAGE_RECORDS = 'maps';
var MAP_FOLDER = '/map/';
var MAP_ZERO = '0.map';
var MAP_FILE_BYTES = 15999998;  // the two grids: what a load needs
var OPENED_MAP_MAX_BYTES = 64 * 1024 * 1024;
// IndexedDB's file system (IDBFS) kept map/ before: a database named after the folder, holding
// each file under its path in 'FILE_DATA' as { timestamp, mode, contents }.
var IDBFS_DATABASE = '/map';
var IDBFS_RECORDS = 'FILE_DATA';
var REGULAR_FILE_MODE = 0o100000;
var FILE_TYPE_BITS = 0o170000;

Module['zulMapsStored'] = 0;

var zulStorage = {
  heldLocks: new Map(),  // lock name -> the function that lets it go
  persistence: '',  // what the browser said about keeping the storage
  lastStore: '',
  mapSeen: false,  // this page has seen map 0 in the storage, so a missing one has been removed
  unavailable: '',  // why the browser gives this page no storage at all, '' while it does
  replacing: null,  // the chosen file that waits for "Replace" or "Cancel"
};
Module['zulStorage'] = zulStorage;

function zulStorageLine(text) {
  if (text !== undefined) zulStorage.lastStore = text;
  var line = document.getElementById('storage');
  if (line) line.textContent = [zulStorage.lastStore, zulStorage.persistence].filter(Boolean).join(' ');
}

// What the line says when the storage holds no map 0.
function zulNoMapLine() {
  return zulStorage.mapSeen ?
    'Map 0 is no longer in this browser\'s storage: the browser or its user has removed it (site data cleared, or space ran short).' :
    'No map 0 is stored in this browser yet: Ctrl+S saves one.';
}

// A browser that gives this page no storage (a sandboxed frame, a window that keeps nothing)
// refuses it at the first open; the page then says so instead of failing each save on its own.
function zulStorageRefused(error) {
  if (!error || (error.name !== 'SecurityError' && error.name !== 'InvalidStateError')) return false;
  zulStorage.unavailable = 'The browser\'s storage is not available here (' + zulReason(error) + '): map 0 can be ' +
    'neither kept nor loaded in this page' + (error.name === 'InvalidStateError' ? ', as in a private window.' : '.');
  zulStorageLine(zulStorage.unavailable);
  return true;
}

// The reason a storage call failed, as the browser names it.
function zulReason(error) {
  if (!error) return 'no reason given';
  if (error.name === 'Error') return error.message;
  return error.name ? error.name + (error.message ? ': ' + error.message : '') : String(error);
}

// Settles with what work gives, or rejects once the time limit is over; onLate runs if work
// settles after that, so whatever it holds can be let go.
function zulWithinLimit(work, what, onLate) {
  return new Promise(function (resolve, reject) {
    var late = false;
    var timer = setTimeout(function () {
      late = true;
      reject(new Error(what + ' did not answer within ' + STORAGE_TIME_LIMIT_MS / 1000 + ' s'));
    }, STORAGE_TIME_LIMIT_MS);
    work.then(function (value) {
      clearTimeout(timer);
      if (late) { if (onLate) onLate(value); } else { resolve(value); }
    }, function (error) {
      clearTimeout(timer);
      if (!late) reject(error);
    });
  });
}

// Opens a database; a database that does not exist yet is created only when create is set,
// otherwise the open fails with NotFoundError and nothing is made. A maps database left without
// its object store (made by someone else's open) gets it at a new version. Connections close as
// soon as another tab or "clear site data" wants the database changed or gone.
function zulOpenDatabase(name, create) {
  var open = function (version) {
    return new Promise(function (resolve, reject) {
      var opening = version ? indexedDB.open(name, version) : indexedDB.open(name);
      opening.onupgradeneeded = function () {
        if (!create) {
          opening.transaction.abort();
          return;
        }
        if (!opening.result.objectStoreNames.contains(STORAGE_RECORDS)) opening.result.createObjectStore(STORAGE_RECORDS);
      };
      opening.onsuccess = function () {
        var db = opening.result;
        db.onversionchange = function () { db.close(); };
        resolve(db);
      };
      opening.onerror = function (event) {
        event.preventDefault();
        reject(create ? opening.error : new DOMException('no such database', 'NotFoundError'));
      };
    });
  };
  var work = open(0).then(function (db) {
    if (!create || db.objectStoreNames.contains(STORAGE_RECORDS)) return db;
    db.close();
    return open(db.version + 1);
  });
  return zulWithinLimit(work, 'opening the browser\'s storage', function (db) { db.close(); });
}

// One transaction on one object store: run(store) makes its requests. Settles with what the
// requests gave once the transaction is complete; fails on an error, an abort, or the time limit,
// after which the transaction is aborted so it leaves the records as they were.
function zulTransaction(db, storeName, mode, run) {
  var transaction;
  var work = new Promise(function (resolve, reject) {
    transaction = db.transaction([storeName], mode);
    var result;
    var answered = false;
    transaction.oncomplete = function () {
      if (answered) resolve(result); else reject(new Error('the storage completed without answering'));
    };
    transaction.onerror = function (event) { reject(event.target.error || new DOMException('failed', 'UnknownError')); };
    transaction.onabort = function () { reject(transaction.error || new DOMException('aborted', 'AbortError')); };
    run(transaction.objectStore(storeName), function (value) {
      result = value;
      answered = true;
    });
  });
  return zulWithinLimit(work, 'the browser\'s storage').catch(function (error) {
    try { transaction.abort(); } catch (finished) { /* already complete or aborted */ }
    throw error;
  });
}

function zulRequest(request, answer) {
  request.onsuccess = function () { answer(request.result); };
}

// Every record of the store, as { key: value }.
function zulReadAll(db, storeName) {
  return zulTransaction(db, storeName, 'readonly', function (store, answer) {
    var records = {};
    var reading = store.openCursor();
    reading.onsuccess = function () {
      var cursor = reading.result;
      if (!cursor) { answer(records); return; }
      records[cursor.key] = cursor.value;
      cursor.continue();
    };
  });
}

// Runs work(db) on a fresh connection to the maps database and closes it afterwards.
function zulWithMaps(work) {
  return zulOpenDatabase(STORAGE_DATABASE, true).then(function (db) {
    return Promise.resolve().then(function () { return work(db); }).finally(function () { db.close(); });
  });
}

// Stores the bytes as the record of the map file name; settles with '' once stored, or with why not.
function zulStoreMap(name, bytes) {
  return zulWithMaps(function (db) {
    return zulTransaction(db, STORAGE_RECORDS, 'readwrite', function (store, answer) {
      zulRequest(store.put(bytes, name), function () { answer(true); });
    });
  }).then(function () {
    Module['zulMapsStored']++;
    return '';
  }, zulReason);
}

function zulReadMap(name) {
  return zulWithMaps(function (db) {
    return zulTransaction(db, STORAGE_RECORDS, 'readonly', function (store, answer) {
      zulRequest(store.get(name), answer);
    });
  });
}

// The map files that IDBFS kept, as { name: bytes }: the regular files directly in map/, not a
// save's unfinished new file. {} when there never was an IDBFS database.
function zulReadIdbfsMaps() {
  return zulOpenDatabase(IDBFS_DATABASE, false).then(function (db) {
    if (!db.objectStoreNames.contains(IDBFS_RECORDS)) { db.close(); return {}; }
    return zulReadAll(db, IDBFS_RECORDS).finally(function () { db.close(); });
  }, function (error) {
    if (error.name === 'NotFoundError') return {};
    throw error;
  }).then(function (records) {
    var maps = {};
    Object.keys(records).forEach(function (path) {
      var name = path.slice(MAP_FOLDER.length);
      var entry = records[path];
      if (!path.startsWith(MAP_FOLDER) || !name || name.includes('/') || name.endsWith('.saving')) return;
      if (!entry || !(entry.contents instanceof Uint8Array) || (entry.mode & FILE_TYPE_BITS) !== REGULAR_FILE_MODE) return;
      maps[name] = entry.contents;
    });
    return maps;
  });
}

// The maps IDBFS kept move into the maps database once; IDBFS's database goes only after the move
// is complete, so a move cut short is made again at the next start. A map saved since the move
// wins over IDBFS's copy.
function zulMoveIdbfsMaps(db, maps) {
  return zulReadIdbfsMaps().then(function (old) {
    var moving = Object.keys(old).filter(function (name) { return !(name in maps); });
    var moved = moving.length === 0 ? Promise.resolve() :
      zulTransaction(db, STORAGE_RECORDS, 'readwrite', function (store, answer) {
        moving.forEach(function (name) { store.put(old[name], name); });
        answer(true);
      });
    return moved.then(function () {
      moving.forEach(function (name) { maps[name] = old[name]; });
      indexedDB.deleteDatabase(IDBFS_DATABASE);
    }, function (error) {
      // Not moved: the map is still used, and still in IDBFS's database for the next start.
      moving.forEach(function (name) { maps[name] = old[name]; });
      zulStorageLine('The map kept by the page before could not be moved (' + zulReason(error) + ').');
    });
  }, function () { /* no IDBFS maps to be read: nothing to move */ });
}

// map/ comes back from the browser's storage before the program starts.
function zulLoadMaps() {
  FS.mkdir(MAP_FOLDER);
  addRunDependency('zul-maps');
  zulWithMaps(function (db) {
    return zulReadAll(db, STORAGE_RECORDS).then(function (records) {
      var maps = {};
      Object.keys(records).forEach(function (name) {
        if (records[name] instanceof Uint8Array && name && !name.includes('/')) maps[name] = records[name];
      });
      return zulMoveIdbfsMaps(db, maps).then(function () { return maps; });
    });
  }).then(function (maps) {
    Object.keys(maps).forEach(function (name) { FS.writeFile(MAP_FOLDER + name, maps[name]); });
    zulStorage.mapSeen = MAP_ZERO in maps;
    if (!zulStorage.lastStore) zulStorageLine(zulStorage.mapSeen ? 'Map 0 is stored in this browser.' : zulNoMapLine());
  }, function (error) {
    if (zulStorageRefused(error)) return;
    zulStorageLine('The saved maps could not be read from the browser\'s storage (' + zulReason(error) + ').');
  }).finally(function () { removeRunDependency('zul-maps'); });
  if (navigator.storage && navigator.storage.persisted) {
    navigator.storage.persisted().then(function (kept) {
      if (kept && !zulStorage.persistence) zulStorage.persistence = 'The browser has promised to keep map 0.';
      zulStorageLine();
    }, function () { /* not told: the line says nothing about it */ });
  }
}

Module['preRun'] = (Module['preRun'] || []).concat([zulLoadMaps]);

// ---- One saver per map ----

// A save writes N.map.saving beside N.map; both names belong to the one lock of map N.
function zulLockName(path) {
  return 'zul ' + PATH_FS.resolve(path.replace(/\\/g, '/')).replace(/\.saving$/, '');
}

// "Keep map 0" asks the browser to keep the storage, from a click (a key would end the program
// when the browser's prompt is dismissed with Escape); the line says what it answered, or that it
// has not answered yet.
function zulAskToPersist() {
  var mayDelete = 'The browser may delete map 0 when it runs short of space: "Download map 0" keeps a copy.';
  if (!navigator.storage || !navigator.storage.persist) {
    zulStorage.persistence = 'This browser cannot be asked to keep map 0. ' + mayDelete;
    zulStorageLine();
    return;
  }
  zulStorage.persistence = 'The browser has been asked to keep map 0 and has not answered yet.';
  zulStorageLine();
  navigator.storage.persist().then(function (kept) {
    zulStorage.persistence = kept ? 'The browser has promised to keep map 0.' : 'The browser did not promise to keep map 0. ' + mayDelete;
  }, function (error) {
    zulStorage.persistence = 'The browser would not say whether it keeps map 0 (' + zulReason(error) + '). ' + mayDelete;
  }).then(function () { zulStorageLine(); });
}

// Resolves true once the lock is this page's, false at once when another tab holds it.
zulStorage.takeLock = function (path) {
  var name = zulLockName(path);
  var lockError = null;
  var refused = function () {
    zulStorageLine(lockError ? 'The lock of map 0 could not be taken (' + zulReason(lockError) + '): nothing was saved.' :
      'Map 0 is being saved already, in this tab or another of this address: this was refused.');
    return false;
  };
  if (zulStorage.unavailable) {
    zulStorageLine(zulStorage.unavailable);
    return Promise.resolve(false);
  }
  if (zulStorage.heldLocks.has(name)) return Promise.resolve(refused());
  if (!navigator.locks) {
    zulStorage.heldLocks.set(name, function () {});
    zulStorageLine('This page has no Web Locks (it is not served from a secure address): two tabs can save map 0 at once.');
    return Promise.resolve(true);
  }
  var granted = new Promise(function (resolve) {
    navigator.locks.request(name, { ifAvailable: true }, function (lock) {
      if (!lock) { resolve(false); return undefined; }
      return new Promise(function (release) {
        zulStorage.heldLocks.set(name, release);
        resolve(true);
      });
    }).catch(function (error) {
      lockError = error;
      resolve(false);
    });
  });
  return zulWithinLimit(granted, 'the lock of map 0', function (taken) {
    if (taken) zulStorage.releaseLock(path);
  }).catch(function () { return false; }).then(function (taken) { return taken || refused(); });
};

zulStorage.releaseLock = function (path) {
  var name = zulLockName(path);
  var release = zulStorage.heldLocks.get(name);
  zulStorage.heldLocks.delete(name);
  if (release) release();
};

// The save's final step: the finished file at fromPath becomes the record of toPath's map file.
// Resolves true once the storage has it, false (and the line says why) otherwise.
zulStorage.storeFile = function (fromPath, toPath) {
  var to = PATH_FS.resolve(toPath.replace(/\\/g, '/'));
  var name = to.slice(MAP_FOLDER.length);
  if (!to.startsWith(MAP_FOLDER) || !name || name.includes('/')) {
    zulStorageLine('Only the files of map/ can be kept in the browser\'s storage.');
    return Promise.resolve(false);
  }
  var bytes;
  try {
    bytes = FS.readFile(PATH_FS.resolve(fromPath.replace(/\\/g, '/')));
  } catch (error) {
    return Promise.resolve(false);
  }
  var map = 'Map ' + name.replace(/\.map$/, '');
  return zulStoreMap(name, bytes).then(function (reason) {
    if (!reason && name === MAP_ZERO) zulStorage.mapSeen = true;
    zulStorageLine(reason ?
      map + ' could not be stored in the browser\'s storage (' + reason + '): the storage keeps what it held before.' :
      map + ' is stored in the browser\'s storage.');
    return !reason;
  });
};

// ---- The maps as the storage holds them now ----

function zulResolve(path) {
  return PATH_FS.resolve(path.replace(/\\/g, '/'));
}

// The files of map/ that the storage keeps: directly in it, and not a save's unfinished file.
zulStorage.isStoredPath = function (path) {
  var to = zulResolve(path);
  var name = to.slice(MAP_FOLDER.length);
  return to.startsWith(MAP_FOLDER) && name !== '' && !name.includes('/') && !name.endsWith('.saving');
};

// The file in map/ becomes the storage's record as it is now (written beside and renamed into
// place), or goes when the storage holds none, so each tab sees what any tab stored last.
// Resolves false when the storage cannot be read: the page's copy, maybe older, is then not used.
zulStorage.fetchFile = function (path) {
  var to = zulResolve(path);
  var name = to.slice(MAP_FOLDER.length);
  var map = 'Map ' + name.replace(/\.map$/, '');
  if (zulStorage.unavailable) {
    zulStorageLine(zulStorage.unavailable);
    return Promise.resolve(false);
  }
  return zulReadMap(name).then(function (bytes) {
    if (bytes instanceof Uint8Array) {
      var beside = MAP_FOLDER + '.' + name + '.stored';
      FS.writeFile(beside, bytes);
      FS.rename(beside, to);
      if (name === MAP_ZERO) zulStorage.mapSeen = true;
      return true;
    }
    try { FS.unlink(to); } catch (missing) { /* the page had no copy either */ }
    if (name === MAP_ZERO) zulStorageLine(zulNoMapLine());
    return true;
  }, function (error) {
    zulStorageLine(map + ' could not be read from the browser\'s storage (' + zulReason(error) + ').');
    return false;
  });
};

// Coming back to the page: a map 0 that has gone meanwhile (cleared from another page, or by the
// browser) no longer stands on the line as stored.
function zulCheckMapStillStored() {
  if (!zulStorage.mapSeen || zulStorage.unavailable) return;
  zulWithMaps(function (db) {
    return zulTransaction(db, STORAGE_RECORDS, 'readonly', function (store, answer) { zulRequest(store.count(MAP_ZERO), answer); });
  }).then(function (count) { if (count === 0) zulStorageLine(zulNoMapLine()); }, function () { /* told at the next load */ });
}

document.addEventListener('visibilitychange', function () { if (!document.hidden) zulCheckMapStillStored(); });
window.addEventListener('focus', zulCheckMapStillStored);

// ---- Map 0 out of the browser and back ----

function zulDownloadMap() {
  zulReadMap(MAP_ZERO).then(function (bytes) {
    if (!(bytes instanceof Uint8Array)) {
      zulStorageLine(zulNoMapLine());
      return;
    }
    zulStorage.mapSeen = true;
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = MAP_ZERO;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
    zulStorageLine('Map 0 (' + bytes.length + ' bytes) was given to the browser as the file 0.map.');
  }, function (error) {
    if (zulStorageRefused(error)) return;
    zulStorageLine('Map 0 could not be read from the browser\'s storage (' + zulReason(error) + ').');
  });
}

// A chosen file of the right size replaces map 0 only once the user has said so on the page.
function zulAskToReplace(file) {
  if (file.size < MAP_FILE_BYTES || file.size > OPENED_MAP_MAX_BYTES) {
    zulOpenMap(file);  // refused there, with its line
    return;
  }
  zulStorage.replacing = file;
  document.getElementById('replace-question').textContent = 'Replace map 0 with "' + file.name + '"?';
  document.getElementById('replace-map').hidden = false;
  document.getElementById('replace-map-no').focus();
}

function zulAnswerReplace(replace) {
  var file = zulStorage.replacing;
  zulStorage.replacing = null;
  document.getElementById('replace-map').hidden = true;
  document.getElementById('open-map').focus();
  if (!file) return;
  if (replace) {
    zulOpenMap(file);
  } else {
    zulStorageLine('"' + file.name + '" was not opened: map 0 is unchanged.');
  }
}

// A chosen file becomes map 0: in the storage first, then in map/, where Ctrl+L finds it. It is
// written beside the map and renamed into place, so a load under way keeps reading the old one.
function zulOpenMap(file) {
  if (file.size < MAP_FILE_BYTES || file.size > OPENED_MAP_MAX_BYTES) {
    zulStorageLine('"' + file.name + '" (' + file.size + ' bytes) is no map: a map has at least ' + MAP_FILE_BYTES +
      ' bytes and at most 64 MB. Map 0 is unchanged.');
    return;
  }
  var path = MAP_FOLDER + MAP_ZERO + '.saving';
  zulStorage.takeLock(path).then(function (taken) {
    if (!taken) return undefined;
    return zulWithinLimit(file.arrayBuffer(), 'reading the file').then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      return zulStoreMap(MAP_ZERO, bytes).then(function (reason) {
        if (reason) {
          zulStorageLine('"' + file.name + '" could not be stored as map 0 (' + reason + '). Map 0 is unchanged.');
          return;
        }
        var opened = MAP_FOLDER + '.' + MAP_ZERO + '.opened';
        FS.writeFile(opened, bytes);
        FS.rename(opened, MAP_FOLDER + MAP_ZERO);
        zulStorage.mapSeen = true;
        zulStorageLine('"' + file.name + '" is now map 0: Ctrl+L loads it.');
      });
    }, function (error) {
      zulStorageLine('"' + file.name + '" could not be read (' + zulReason(error) + '). Map 0 is unchanged.');
    }).finally(function () { zulStorage.releaseLock(path); });
  });
}

function zulListenToMapButtons() {
  var download = document.getElementById('download-map');
  var open = document.getElementById('open-map');
  var chooser = document.getElementById('open-map-file');
  if (!download || !open || !chooser) return;
  download.addEventListener('click', zulDownloadMap);
  document.getElementById('keep-map').addEventListener('click', zulAskToPersist);
  open.addEventListener('click', function () { chooser.click(); });
  chooser.addEventListener('change', function () {
    if (chooser.files.length > 0) zulAskToReplace(chooser.files[0]);
    chooser.value = '';
  });
  document.getElementById('replace-map-yes').addEventListener('click', function () { zulAnswerReplace(true); });
  document.getElementById('replace-map-no').addEventListener('click', function () { zulAnswerReplace(false); });
  document.getElementById('replace-map').addEventListener('keydown', function (event) {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    zulAnswerReplace(false);
  });
}

zulListenToMapButtons();
