// The page's side of the browser backend, linked into the game's script. Each
// call forwards to the page object the page's script passed in as
// Module.page (page.js), which owns the canvas, the keys and the storage.
mergeInto(LibraryManager.library, {
  kiemura_present: function (pixels, colours, rows) {
    Module.page.present(HEAPU8, pixels, colours, rows);
  },
  kiemura_overlay: function (argb, width, height, show) {
    Module.page.overlay(HEAPU32.subarray(argb >> 2, (argb >> 2) + width * height), width, height, show !== 0);
  },
  kiemura_take_events: function (into, capacity) {
    return Module.page.takeEvents(HEAPU8, into, capacity);
  },
  // An import Asyncify unwinds through: the game's stack is put aside and
  // the browser goes on until the page wakes it.
  kiemura_wait: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.sleep(milliseconds, function () { wakeUp(0); });
    });
  },
  kiemura_download: function (name, bytes, size, type) {
    Module.page.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size), UTF8ToString(type));
  },
  kiemura_net_news: function (line) {
    Module.page.netNews(UTF8ToString(line));
  },
  kiemura_net_title: function (line) {
    Module.page.netTitle(UTF8ToString(line));
  },
  // Called from a callback of the game's own: the wait is woken once that
  // has returned, never from inside it.
  kiemura_wake: function () {
    Promise.resolve().then(function () { Module.page.wake(); });
  },
  kiemura_replay_speed: function (shift) {
    Module.page.replaySpeed(shift);
  },
  // A flush of a file in the browser's memory has nothing to do: the page
  // stores the game's files when a write is complete (its rename), not in
  // the middle of one. emscripten's own fsync would sleep in every write,
  // handing the browser half-written files between the game's waits.
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    return 0;
  },
  kiemura_ended: function (watched) {
    Module.page.ended(watched !== 0);
  },
});
