// Runs inside the game's module before main(). The game writes its progress file into the
// in-memory folder /prefs; this keeps a copy of that folder in the browser's IndexedDB, reads it
// back before the first frame and copies it out after each write of the file.
//
// The copy is our own small reader and writer, in the layout emscripten's IDBFS uses (database
// '/prefs', store 'FILE_DATA', one record per file keyed by its path), so progress saved by
// earlier builds reads back. Every way a write can end is seen: a full disk aborts the
// transaction, which IDBFS never reports. A failed copy is retried after 1, 2, 4 ... s (at most
// 30 s) for as long as the game runs, and the game shows its notice meanwhile.
//
// The game asks what became of its copy once a frame (siteworkHostCopy): 0 kept, 1 failing,
// 2 nowhere to keep it (site data blocked), 3 another tab of the game owns the progress.
var siteworkStore = {
  DB_NAME: '/prefs',
  DB_VERSION: 21,
  STORE: 'FILE_DATA',
  KEPT: 0,
  FAILING: 1,
  UNAVAILABLE: 2,
  ELSEWHERE: 3,
  state: 0,
  db: null,
  saving: false,
  again: false,       // a write came during a save: one more save after it
  retryTimer: 0,
  failures: 0,
  persistAsked: false,
};

Module['siteworkHostCopy'] = function () {
  return siteworkStore.state;
};
// Saves finished so far, and whether none is running or due; a page may wait for them.
Module['siteworkSaves'] = 0;
Module['siteworkSettled'] = function () {
  return !siteworkStore.saving && !siteworkStore.again && !siteworkStore.retryTimer;
};

function siteworkOpenDb(done) {
  var req;
  try {
    if (typeof indexedDB == 'undefined' || !indexedDB) throw new Error('no IndexedDB');
    req = indexedDB.open(siteworkStore.DB_NAME, siteworkStore.DB_VERSION);
  } catch (e) {
    done(e, null);
    return;
  }
  req.onupgradeneeded = function () {
    var db = req.result;
    var store = db.objectStoreNames.contains(siteworkStore.STORE)
      ? req.transaction.objectStore(siteworkStore.STORE)
      : db.createObjectStore(siteworkStore.STORE);
    if (!store.indexNames.contains('timestamp'))
      store.createIndex('timestamp', 'timestamp', { unique: false });
  };
  req.onsuccess = function () {
    var db = req.result;
    // The browser may close it (site data cleared): the next save opens it again.
    db.onclose = function () {
      if (siteworkStore.db === db) siteworkStore.db = null;
    };
    db.onversionchange = function () {
      db.close();
      if (siteworkStore.db === db) siteworkStore.db = null;
    };
    done(null, db);
  };
  req.onerror = function (e) {
    e.preventDefault();
    done(req.error || new Error('cannot open IndexedDB'), null);
  };
  req.onblocked = function () {
    done(new Error('IndexedDB is held by an older page'), null);
  };
}

// The saved folder into /prefs, then `done`. Where nothing can be read, the game starts afresh
// and is told that nothing will be kept.
function siteworkLoad(done) {
  var finished = false;
  var finish = function (err) {
    if (finished) return;
    finished = true;
    if (err) {
      console.warn('sitework: progress cannot be kept in this browser: ' + err);
      siteworkStore.state = siteworkStore.UNAVAILABLE;
    }
    done();
  };
  // A browser that neither opens nor refuses is taken as refusing: the game must start.
  var timeout = setTimeout(function () {
    finish(new Error('IndexedDB does not answer'));
  }, 10000);
  siteworkOpenDb(function (err, db) {
    if (finished) {
      if (db) db.close();
      return;
    }
    clearTimeout(timeout);
    if (err) return finish(err);
    siteworkStore.db = db;
    try {
      var tx = db.transaction([siteworkStore.STORE], 'readonly');
      var store = tx.objectStore(siteworkStore.STORE);
      var keys = store.getAllKeys();
      var values = store.getAll();
      tx.oncomplete = function () {
        for (var i = 0; i < keys.result.length; i++) {
          var path = String(keys.result[i]);
          var entry = values.result[i];
          // Only files of the prefs folder, as the game wrote them.
          if (path.indexOf('/prefs/') !== 0 || path.indexOf('/', 7) !== -1) continue;
          if (!entry || !FS.isFile(entry.mode) || !(entry.contents instanceof Uint8Array)) continue;
          FS.writeFile(path, entry.contents);
        }
        finish(null);
      };
      tx.onabort = function () {
        finish(tx.error || new Error('reading was aborted'));
      };
    } catch (e) {
      finish(e);
    }
  });
}

// The files of /prefs as records, each as its own copy.
function siteworkLocalFiles() {
  var files = {};
  FS.readdir('/prefs').forEach(function (name) {
    if (name === '.' || name === '..') return;
    var path = '/prefs/' + name;
    var stat = FS.stat(path);
    if (!FS.isFile(stat.mode)) return;
    files[path] = { timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) };
  });
  return files;
}

function siteworkSaveDone(err) {
  siteworkStore.saving = false;
  if (!err) {
    if (siteworkStore.state === siteworkStore.FAILING)
      console.log('sitework: progress saved again');
    siteworkStore.failures = 0;
    siteworkStore.state = siteworkStore.KEPT;
    Module['siteworkSaves']++;
    if (siteworkStore.again) {
      siteworkStore.again = false;
      Module['siteworkPersist']();
    }
    return;
  }
  // A closed or broken connection is opened afresh for the next try.
  if (siteworkStore.db) {
    try {
      siteworkStore.db.close();
    } catch (e) {}
    siteworkStore.db = null;
  }
  siteworkStore.failures++;
  if (siteworkStore.state !== siteworkStore.FAILING)
    console.warn('sitework: cannot save the progress: ' + err);
  siteworkStore.state = siteworkStore.FAILING;
  siteworkStore.again = false;
  var wait = Math.min(30, Math.pow(2, siteworkStore.failures - 1));
  siteworkStore.retryTimer = setTimeout(function () {
    siteworkStore.retryTimer = 0;
    Module['siteworkPersist']();
  }, wait * 1000);
}

// One save at a time, of the whole folder in one transaction: it lands whole or not at all.
function siteworkWrite(db) {
  var done = false;
  var end = function (err) {
    if (done) return;
    done = true;
    siteworkSaveDone(err);
  };
  try {
    var files = siteworkLocalFiles();
    var tx = db.transaction([siteworkStore.STORE], 'readwrite');
    var store = tx.objectStore(siteworkStore.STORE);
    Object.keys(files).forEach(function (path) {
      store.put(files[path], path);
    });
    // Records of files no longer there (an old temporary) go.
    var keys = store.getAllKeys();
    keys.onsuccess = function () {
      keys.result.forEach(function (key) {
        if (!(String(key) in files) && String(key).indexOf('/prefs/') === 0) store.delete(key);
      });
    };
    tx.oncomplete = function () {
      end(null);
    };
    // An error in a request bubbles here and aborts the transaction; the abort says it ended.
    tx.onerror = function (e) {
      e.preventDefault();
    };
    tx.onabort = function () {
      end(tx.error || new Error('the save was aborted'));
    };
  } catch (e) {
    end(e);
  }
}

Module['siteworkPersist'] = function () {
  if (siteworkStore.state === siteworkStore.UNAVAILABLE ||
      siteworkStore.state === siteworkStore.ELSEWHERE)
    return;
  // A save waiting to be retried takes this write with it.
  if (siteworkStore.retryTimer) return;
  if (siteworkStore.saving) {
    siteworkStore.again = true;
    return;
  }
  siteworkStore.saving = true;
  if (siteworkStore.db) {
    siteworkWrite(siteworkStore.db);
    return;
  }
  siteworkOpenDb(function (err, db) {
    if (err) return siteworkSaveDone(err);
    siteworkStore.db = db;
    siteworkWrite(db);
  });
};

// After the first won level: ask the browser not to evict the progress under storage pressure.
Module['siteworkKeepProgress'] = function () {
  if (siteworkStore.persistAsked || siteworkStore.state !== siteworkStore.KEPT) return;
  siteworkStore.persistAsked = true;
  if (!navigator.storage || !navigator.storage.persist) return;
  navigator.storage.persist().then(function (granted) {
    Module['siteworkPersisted'] = granted;
  }, function () {
    Module['siteworkPersisted'] = false;
  });
};

// One tab of the game owns the progress: it holds the lock for as long as it lives. A second
// tab reads the progress but never writes it, so the two never overwrite each other.
function siteworkTakeLock(done) {
  if (!navigator.locks || !navigator.locks.request) {
    done();
    return;
  }
  navigator.locks.request('sitework-progress', { ifAvailable: true }, function (lock) {
    if (!lock) siteworkStore.state = siteworkStore.ELSEWHERE;
    done();
    // Held until the page goes.
    return lock ? new Promise(function () {}) : null;
  }).catch(function (e) {
    console.warn('sitework: cannot tell whether another tab plays: ' + e);
    done();
  });
}

Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  FS.mkdir('/prefs');
  addRunDependency('sitework-prefs');
  siteworkTakeLock(function () {
    siteworkLoad(function () {
      removeRunDependency('sitework-prefs');
    });
  });
});
