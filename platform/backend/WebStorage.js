// The browser side of the engine's storage: the saves' folder lives in IndexedDB. It is read
// before main runs, and every written save is copied back in one IndexedDB transaction (so a tab
// closed during a copy keeps the previous copy whole). The content is packed in lather.data.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['LATHER_CONTENT_DIR'] = '/content';
  ENV['XDG_DATA_HOME'] = '/saves';
  FS.mkdir('/saves');
  FS.mount(IDBFS, {}, '/saves');
  addRunDependency('lather-saves');
  FS.syncfs(true, function (err) {
    if (err) console.error('lather: cannot read the saves from IndexedDB: ' + err);
    removeRunDependency('lather-saves');
  });
});

// One copy at a time; a save written during a copy is copied right after it.
Module['latherSaves'] = { copies: 0, failures: 0, busy: false, again: false };
Module['latherSyncSaves'] = function () {
  var state = Module['latherSaves'];
  if (state.busy) {
    state.again = true;
    return;
  }
  state.busy = true;
  FS.syncfs(false, function (err) {
    state.busy = false;
    if (err) {
      state.failures++;
      console.error('lather: cannot copy the saves to IndexedDB: ' + err);
    } else {
      state.copies++;
    }
    if (state.again) {
      state.again = false;
      Module['latherSyncSaves']();
    }
  });
};
