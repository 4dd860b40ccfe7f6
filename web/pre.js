// Runs inside the game's module before main(). Progress lives in IndexedDB: the prefs folder is
// read back from it before the first frame, and saved to it after each write of the prefs file.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  FS.mkdir('/prefs');
  FS.mount(IDBFS, {}, '/prefs');
  addRunDependency('sitework-prefs');
  FS.syncfs(true, function (err) {
    if (err) console.error('sitework: cannot read the saved progress: ' + err);
    removeRunDependency('sitework-prefs');
  });
});

// Saves finished so far, and whether none is running or due; a page may wait for them.
Module['siteworkSaves'] = 0;
Module['siteworkSettled'] = function () {
  return !siteworkSaving && !siteworkSaveAgain;
};
var siteworkSaving = false;
var siteworkSaveAgain = false;
// One save at a time: a write during a save is picked up by one more save after it.
Module['siteworkPersist'] = function () {
  if (siteworkSaving) {
    siteworkSaveAgain = true;
    return;
  }
  siteworkSaving = true;
  FS.syncfs(false, function (err) {
    siteworkSaving = false;
    if (err) console.error('sitework: cannot save the progress: ' + err);
    else Module['siteworkSaves']++;
    if (siteworkSaveAgain) {
      siteworkSaveAgain = false;
      Module['siteworkPersist']();
    }
  });
};
