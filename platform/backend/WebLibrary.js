// Functions the engine calls in a browser (a --js-library of the web build).
mergeInto(LibraryManager.library, {
  // Copies the saves' folder to IndexedDB (see WebStorage.js). Its dependencies are also what
  // SDL's browser audio calls from its inline JavaScript, which the linker cannot see.
  lather_web_sync_saves__deps: ['$autoResumeAudioContext', '$dynCall'],
  lather_web_sync_saves: function () {
    Module['latherSyncSaves']();
  },
});
