// The page around the game: the canvas, the keys, the files kept in the
// browser's storage (IndexedDB), own levels and replays dropped or picked,
// and downloads. The game itself runs in kiemurakilpa.js; its backend calls
// the `page` object below (src/platform/browser/page_library.js).
'use strict';

(() => {
  const Width = 800, Height = 600;
  const GameDir = '/kiemura', ReplayDir = '/replays';
  // The largest replay the game reads, as the desktop game.
  const ReplayCap = 64 << 20;

  const canvas = document.getElementById('screen');
  // Desynchronized: the canvas is shown without waiting for the page's next
  // frame, which costs the browser about a third less in play.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const frame = context.createImageData(Width, Height);
  const framePixels = new Uint32Array(frame.data.buffer);
  const colourOf = new Uint32Array(256);
  const message = document.getElementById('message');
  const againButton = document.getElementById('again');

  // ------------------------------------------------------------ the picture

  let overlayImage = null, overlayAt = null;
  let firstFrame = true;
  // When the last pictures were put on the canvas, for the page's figures.
  const presentTimes = new Float64Array(1024);
  let presents = 0;

  // The stage is the window less the panel beside it (none in full screen).
  function fitCanvas() {
    const stage = document.getElementById('stage');
    const multiple = Math.max(1, Math.floor(Math.min(stage.clientWidth / Width, stage.clientHeight / Height)));
    canvas.style.width = Width * multiple + 'px';
    canvas.style.height = Height * multiple + 'px';
  }
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  // Only the rows that changed are converted and put on the canvas, a run of
  // neighbouring rows at a time.
  function present(heap, pixels, colours, rows) {
    for (let i = 0; i < 256; ++i) {
      const r = heap[colours + i * 3], g = heap[colours + i * 3 + 1], b = heap[colours + i * 3 + 2];
      colourOf[i] = (0xFF000000 | (b << 16) | (g << 8) | r) >>> 0;  // RGBA bytes, little-endian
    }
    let y = 0;
    while (y < Height) {
      if (!heap[rows + y]) { ++y; continue; }
      const top = y;
      while (y < Height && heap[rows + y]) {
        const from = pixels + y * Width, to = y * Width;
        for (let x = 0; x < Width; ++x) framePixels[to + x] = colourOf[heap[from + x]];
        ++y;
      }
      context.putImageData(frame, 0, 0, 0, top, Width, y - top);
    }
    if (overlayImage) context.putImageData(overlayImage, overlayAt.x, overlayAt.y);
    showKeys(heap);
    presentTimes[presents++ % presentTimes.length] = performance.now();
    if (firstFrame) {
      firstFrame = false;
      performance.mark('kiemura-first-frame');
    }
  }

  // The pause box over the picture; the picture itself is kept untouched.
  function overlay(argb, width, height, show) {
    const x = (Width - width) >> 1, y = (Height - height) >> 1;
    if (!show) {
      overlayImage = null;
      context.putImageData(frame, 0, 0, x, y, width, height);
      document.body.classList.remove('paused');
      return;
    }
    const image = context.createImageData(width, height);
    const out = new Uint32Array(image.data.buffer);
    for (let i = 0; i < argb.length; ++i) {
      const c = argb[i];
      out[i] = (0xFF000000 | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >>> 16) & 0xFF)) >>> 0;
    }
    overlayImage = image;
    overlayAt = { x, y };
    context.putImageData(image, x, y);
    document.body.classList.add('paused');
  }

  // ------------------------------------------------------------ the keys beside it

  // Each playing player's steering keys as they are bound now, in the key
  // editor's words and order; looked up whenever the game has drawn, and
  // written again only when they have changed.
  const SteeringWords = ['YLÖS', 'ALAS', 'VAS', 'OIK', 'T.YLÖS', 'T.ALAS'];
  const steering = document.getElementById('steering');
  let keysShown = '';

  // A key byte as the page names it: the arrows' scan codes as arrows, as
  // the key editor draws them; keys that type nothing by their names.
  function keyName(byte) {
    const named = { 0x48: '↑', 0x50: '↓', 0x4B: '←', 0x4D: '→', 8: 'Backspace', 9: 'Tab', 13: 'Enter', 27: 'Esc', 32: 'välilyönti' };
    if (byte in named) return named[byte];
    if (byte < 32) return 'Ctrl-' + String.fromCharCode(64 + byte);
    if (byte < 127) return String.fromCharCode(byte);
    if (byte >= 128) return Cp437High[byte - 128];
    return '#' + byte;
  }

  function showKeys(heap) {
    if (!game || !game._kiemura_keys) return;
    const at = game._kiemura_keys();
    const keys = heap.slice(at, at + 19);
    const now = keys.join(',');
    if (now === keysShown) return;
    keysShown = now;
    // No keys bound yet: a net game's lobby, before the host's settings came.
    if (keys.subarray(1).every((b) => b === 0)) {
      steering.replaceChildren();
      return;
    }
    const players = Math.min(3, Math.max(1, keys[0]));
    // "PLAYER" over the players' numbers, so that three columns fit the panel.
    const title = document.createElement('tr'), head = document.createElement('tr');
    const word = document.createElement('th');
    word.colSpan = players;
    word.textContent = 'PLAYER';
    title.append(document.createElement('th'), word);
    head.append(document.createElement('th'));
    for (let p = 1; p <= players; ++p) {
      const th = document.createElement('th');
      th.textContent = String(p);
      head.append(th);
    }
    const rows = SteeringWords.map((word, c) => {
      const tr = document.createElement('tr');
      const th = document.createElement('th');
      th.textContent = word;
      tr.append(th);
      for (let p = 1; p <= players; ++p) {
        const td = document.createElement('td');
        td.textContent = keyName(keys[1 + (p - 1) * 6 + c]);
        tr.append(td);
      }
      return tr;
    });
    const thead = document.createElement('thead'), tbody = document.createElement('tbody');
    thead.append(title, head);
    tbody.append(...rows);
    steering.replaceChildren(thead, tbody);
  }

  // ------------------------------------------------------------ events

  const Event = { Byte: 1, KeyDown: 2, Pause: 3, FocusLost: 4, FocusBack: 5, PrintScreen: 6 };
  const events = [];
  let wakeSleeper = null, sleepTimer = 0;
  let waitingForKey = false;  // the game sleeps until an event
  const yieldChannel = new MessageChannel();
  let yieldWake = null;
  yieldChannel.port1.onmessage = () => {
    const wake = yieldWake;
    yieldWake = null;
    if (wake) wake();
  };

  function push(kind, byte) {
    events.push(kind, byte);
    wake();
  }

  function wake() {
    const w = wakeSleeper;
    if (!w) return;
    wakeSleeper = null;
    waitingForKey = false;
    clearTimeout(sleepTimer);
    w();
  }

  function takeEvents(heap, into, capacity) {
    const n = Math.min(capacity, events.length) & ~1;
    for (let i = 0; i < n; ++i) heap[into + i] = events[i];
    events.splice(0, n);
    return n;
  }

  // The game's waits: a timed sleep, or (negative) one until an event. A
  // sleep of 0 is a yield through a message, which the browser does not
  // hold back as it does short timers.
  function sleep(milliseconds, wakeUp) {
    if (events.length > 0) {
      wakeUp();
      return;
    }
    if (milliseconds <= 0 && milliseconds >= 0) {
      yieldWake = wakeUp;
      yieldChannel.port2.postMessage(0);
      return;
    }
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      wakeUp();
    };
    wakeSleeper = once;
    waitingForKey = milliseconds < 0;
    if (milliseconds > 0) sleepTimer = setTimeout(() => { wakeSleeper = null; once(); }, milliseconds);
  }

  // ------------------------------------------------------------ keys

  // Code page 437's upper half, for the characters typed.
  const Cp437High = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
                    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0';
  const cp437Byte = new Map();
  for (let i = 0; i < Cp437High.length; ++i) cp437Byte.set(Cp437High[i], 0x80 + i);

  const Extended = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  };
  const Plain = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };

  // The bytes a key gives the game: the character it types on the layout in
  // use, as its code page 437 byte, or the PC's bytes of a key without one.
  function keyBytes(e) {
    if (e.key in Extended) return [0, Extended[e.key]];
    if (e.key in Plain) return [Plain[e.key]];
    if (e.altKey || e.metaKey) return null;
    if (e.ctrlKey) {
      const letter = /^Key([A-Z])$/.exec(e.code);
      const typed = e.key.length === 1 && /[a-z]/i.test(e.key) ? e.key.toUpperCase() : letter && letter[1];
      return typed ? [typed.charCodeAt(0) - 64] : null;
    }
    const chars = Array.from(e.key);
    if (chars.length !== 1) return null;  // Shift, Dead, Process and the like
    const c = chars[0], code = c.codePointAt(0);
    if (code >= 32 && code < 127) return [code];
    const byte = cp437Byte.get(c);
    return byte === undefined ? null : [byte];
  }

  canvas.addEventListener('keydown', (e) => {
    if (e.isComposing) return;
    if (e.key === 'F11') {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    if (e.key === 'Pause' || e.key === 'PrintScreen') {
      e.preventDefault();
      if (!e.repeat) push(e.key === 'Pause' ? Event.Pause : Event.PrintScreen, 0);
      return;
    }
    if (againButton.hidden === false && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      startGame();
      return;
    }
    const bytes = keyBytes(e);
    events.push(Event.KeyDown, e.repeat ? 1 : 0);  // 1: a held key's repeat
    if (bytes) {
      e.preventDefault();  // a key of the game never scrolls, reloads or moves the focus
      for (const b of bytes) events.push(Event.Byte, b);
    }
    wake();
  });
  // PrintScreen often reaches the page only as its release.
  canvas.addEventListener('keyup', (e) => {
    if (e.key === 'PrintScreen') {
      e.preventDefault();
      push(Event.PrintScreen, 0);
    }
  });

  let focused = document.hasFocus() && document.visibilityState === 'visible';
  function focusChanged() {
    const now = document.hasFocus() && document.visibilityState === 'visible';
    if (now === focused) return;
    focused = now;
    push(now ? Event.FocusBack : Event.FocusLost, 0);
  }
  window.addEventListener('blur', focusChanged);
  window.addEventListener('focus', focusChanged);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') pageHidden();
    focusChanged();
  });
  window.addEventListener('pagehide', pageHidden);

  // ------------------------------------------------------------ storage

  let game = null;  // the running module
  let storing = false, storeAgain = false;
  let writes = 0;  // the game's completed writes so far
  const storeWaiters = [];  // { write, done }: told by the first store to end that holds that write
  let storeFailing = false;  // said on the page, until a store succeeds again

  // Resolves with true once a store holding the game's writes so far has
  // succeeded, false when it failed; at once when no store is under way.
  // Every store ends (or is given up) within the storage's patience.
  function stored(write = writes) {
    if (!storing && !storeAgain) return Promise.resolve(!storeFailing);
    return new Promise((done) => storeWaiters.push({ write, done }));
  }
  const allStored = () => stored();

  // Every completed write of the game is a rename over the file (its atomic
  // write) or a removal; each one is carried into IndexedDB, all of the
  // changes in one transaction, so an interrupted one leaves the stored
  // files as they were.
  // Only a module whose files were read from IndexedDB is stored back: the
  // files of one still reading them would replace the stored ones with none.
  function persist(module = game) {
    if (!module || !module.populated) return;
    if (storing) {
      storeAgain = true;
      return;
    }
    storing = true;
    const holds = writes;
    const journalDone = journalStored;
    KiemuraStorage.storeAll(module.FS, [GameDir, ReplayDir]).then(() => null, (error) => error).then((error) => {
      storing = false;
      if (error) {
        console.warn('kiemurakilpa: the files could not be stored', error);
        if (!storeFailing) {
          say('Selain ei ottanut pelin tiedostoja talteen (' + errorName(error) + '). ' +
              'Peli jatkuu, mutta sen muutokset katoavat, kun peli alkaa alusta tai sivu suljetaan.', true);
        }
      } else if (journalDone) {
        journalStored = false;
        try { localStorage.removeItem(Journal); } catch (e) { /* kept for the next visit */ }
      }
      storeFailing = !!error;
      for (let i = storeWaiters.length - 1; i >= 0; --i) {
        if (storeWaiters[i].write > holds) continue;
        storeWaiters[i].done(!error);
        storeWaiters.splice(i, 1);
      }
      if (storeAgain) {
        storeAgain = false;
        persist(module);
      }
      listReplays();
      document.body.dataset.stored = String((Number(document.body.dataset.stored) || 0) + 1);
    });
  }

  function errorName(error) {
    return String((error && (error.name && error.name !== 'Error' ? error.name : error.message)) || error);
  }

  // The entries of the storage that could not be read, said once: they are
  // removed, so the next visit meets them no more.
  function sayDropped(dropped) {
    const shown = dropped.slice(0, 5).map(({ key, why }) => JSON.stringify(String(key).slice(0, 80)) + ' (' + why + ')');
    if (dropped.length > shown.length) shown.push('ja ' + (dropped.length - shown.length) + ' muuta');
    say('Selaimen tallennuksesta poistettiin ' + dropped.length +
        (dropped.length === 1 ? ' viallinen merkintä: ' : ' viallista merkintää: ') + shown.join(', ') +
        '. Muut tiedostot luettiin.', true);
  }

  function watchWrites(FS) {
    for (const op of ['rename', 'unlink']) {
      const original = FS[op];
      FS[op] = function (...args) {
        const result = original.apply(this, args);
        ++writes;
        persist();
        return result;
      };
    }
  }

  // The page hidden or left: the settings are written, as closing the
  // desktop window writes them. A page being closed may not live to see its
  // IndexedDB transaction through, so the new setup.cfg also goes into a
  // journal in localStorage, which is written at once and carried into the
  // stored files by the next visit.
  const Journal = 'kiemurakilpa:setup.cfg';
  function pageHidden() {
    if (!game || !game.running) return;
    game._kiemura_page_hidden();
    try {
      const bytes = game.FS.readFile(GameDir + '/setup.cfg');
      localStorage.setItem(Journal, String.fromCharCode(...bytes));
    } catch (e) {
      // no settings file, or no localStorage: the IndexedDB copy alone
    }
    persist();
  }

  function replayJournal(FS) {
    let text = null;
    try {
      text = localStorage.getItem(Journal);
    } catch (e) {
      return;
    }
    if (text === null) return;
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    FS.writeFile(GameDir + '/.setup.cfg.journal', bytes);
    FS.rename(GameDir + '/.setup.cfg.journal', GameDir + '/setup.cfg');
    journalStored = true;
  }
  let journalStored = false;

  // ------------------------------------------------------------ downloads

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function listReplays() {
    const box = document.getElementById('replays');
    if (!game) return;
    let names = [];
    try {
      names = game.FS.readdir(ReplayDir).filter((n) => n.endsWith('.txt')).sort().reverse();
    } catch (e) {
      names = [];
    }
    box.replaceChildren();
    if (names.length === 0) return;
    box.append('Uusinnat: ');
    for (const name of names) {
      const a = document.createElement('a');
      a.href = '#';
      a.textContent = name.replace(/^kiemurakilpa-|\.txt$/g, '');
      a.title = name;
      a.className = 'replay';
      a.dataset.name = name;
      a.addEventListener('click', (e) => {
        e.preventDefault();
        downloadReplay(name);
        canvas.focus();
      });
      box.append(a);
    }
  }

  // The replay as it stands now, the running game's written first.
  function replayText(name) {
    if (game && game.running) game._kiemura_save_recording();
    return game.FS.readFile(ReplayDir + '/' + name);
  }
  function downloadReplay(name) {
    download(name, replayText(name), 'text/plain');
  }

  // ------------------------------------------------------------ own levels

  let levelTool = null;
  function loadLevelTool() {
    if (!levelTool) {
      levelTool = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'kiemurakilpa-levels.js';
        script.onload = () => resolve(window.createLevelTool);
        script.onerror = () => reject(new Error('the level tool did not load'));
        document.head.append(script);
      });
    }
    return levelTool;
  }

  function say(text, refused) {
    message.textContent = text;
    message.classList.toggle('refused', !!refused);
  }

  // A map or a level file, built and checked by the level tool's own code;
  // when it passes, it becomes the next own level (set "OMAT TASOT").
  async function addLevel(file) {
    const name = file.name.replace(/[^A-Za-z0-9._-]/g, '_').replace(/^\.+/, '') || 'taso.map';
    const bytes = new Uint8Array(await file.arrayBuffer());
    const create = await loadLevelTool();
    const said = [];
    const tool = await create({ print: (l) => said.push(l), printErr: (l) => said.push(l), noInitialRun: true });
    tool.FS.mkdir('/in');
    tool.FS.mkdir('/out');
    tool.FS.writeFile('/in/' + name, bytes);
    tool.FS.chdir('/in');
    const status = tool.callMain(['build', name, '-o', '/out']);
    const built = tool.FS.readdir('/out').filter((n) => n.endsWith('.dat'));
    if (status !== 0 || built.length !== 1) {
      say(said.join('\n') || name + ': not a level', true);
      return;
    }
    const level = tool.FS.readFile('/out/' + built[0]);
    if (!game || !game.running) {
      say('Peli ei ole käynnissä: taso jäi tallentamatta.', true);
      return;
    }
    // The next own level, under the name the game gives it.
    const highest = game._kiemura_highest_own_level();
    const target = game.UTF8ToString(game._kiemura_own_level_file(highest + 1));
    const temporary = GameDir + '/.' + target + '.tmp';
    const module = game;
    module.FS.writeFile(temporary, level);
    module.FS.rename(temporary, GameDir + '/' + target);
    const added = name + ' → ' + target + ': oma taso ' + (highest + 1) + ' (TASOT: OMAT TASOT)';
    say(added + ': tallennetaan…', false);
    // Said as added only once the browser has stored it.
    const kept = module.populated && await stored();
    if (kept) say(added, false);
    else say(added + ' vain tässä pelissä: selain ei ottanut tasoa talteen, ja se katoaa, kun peli alkaa alusta tai sivu suljetaan.', true);
  }

  async function openFile(file) {
    try {
      const head = new TextDecoder().decode(await file.slice(0, 64).arrayBuffer());
      if (head.startsWith('# Kiemurakilpa replay')) {
        // The game's own limit on a replay, before a byte more is read.
        if (file.size > ReplayCap) {
          say(file.name + ': uusinta on yli ' + (ReplayCap >> 20) + ' MiB, eikä sitä katsota.', true);
        } else {
          const text = new Uint8Array(await file.arrayBuffer());
          say('Uusinta: ' + file.name + ' (Esc lopettaa, välilyönti pysäyttää, + ja − nopeus)', false);
          startGame({ name: 'watch.txt', label: file.name, text });
        }
      } else {
        await addLevel(file);
      }
    } catch (e) {
      say(String(e.message || e), true);
    }
    canvas.focus();
  }

  document.getElementById('pick').addEventListener('change', (e) => {
    for (const f of e.target.files) openFile(f);
    e.target.value = '';
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    for (const f of e.dataTransfer.files) openFile(f);
  });

  // ------------------------------------------------------------ the run

  // A net game's host, from ?join=HOST:PORT or the page's field: a name, an
  // IPv4 address or an IPv6 address in brackets ([::1]:47123), and a port;
  // nothing else.
  const JoinPattern = /^(?:[A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$/;
  let joinTarget = new URLSearchParams(location.search).get('join');
  if (joinTarget !== null && !JoinPattern.test(joinTarget)) {
    say('Verkkopelin isäntä ei kelpaa: ' + joinTarget, true);
    joinTarget = null;
  }
  document.getElementById('join').addEventListener('submit', (e) => {
    e.preventDefault();
    const where = document.getElementById('join-host').value.trim();
    if (!JoinPattern.test(where)) {
      say('Verkkopelin isäntä ei kelpaa: ' + where, true);
      return;
    }
    joinTarget = where;
    startGame();
  });

  const page = {
    present, overlay, takeEvents, sleep, download,
    // The net game's input delay, the seat a stall waits for, a seat dropped,
    // the end or why it could not begin: in the panel.
    netNews(line) {
      say(line, false);
    },
    // What the session says of itself (the seat, the delay, who is waited
    // for), as the window's title says it.
    netTitle(line) {
      document.title = 'Kiemurakilpa: ' + line;
    },
    wake,
    replaySpeed(shift) {
      document.title = 'Kiemurakilpa: uusinta' + (shift > 0 ? ' ×' + (1 << shift) : shift < 0 ? ' ×1/' + (1 << -shift) : '');
    },
    ended(watched) {
      if (game) game.running = false;
      if (!game || !game.joined) document.title = 'Kiemurakilpa';
      if (watched) {
        startGame();
        return;
      }
      againButton.hidden = false;
      canvas.focus();
    },
  };

  // The page as one run sees it. A run that a newer one has replaced (a
  // replay dropped in the middle of a game) draws nothing, takes no events
  // and never wakes from its wait: it stops where it stands.
  let currentRun = 0;
  function pageOfRun(run) {
    const live = () => run === currentRun;
    const own = {};
    for (const [name, call] of Object.entries(page)) {
      own[name] = (...args) => (live() ? call(...args) : name === 'takeEvents' ? 0 : undefined);
    }
    return own;
  }

  // The run being replaced leaves its recording and settings written, as
  // quitting does, and is held in its wait for good.
  function leaveRun() {
    if (game && game.running) {
      game._kiemura_save_recording();
      game._kiemura_page_hidden();
      game.running = false;
      persist();
    }
    clearTimeout(sleepTimer);
    wakeSleeper = null;
    yieldWake = null;
    waitingForKey = false;
  }

  // One tab plays at a time. Each tab holds its own copy of the files and
  // stores all of it, so a second tab storing its copy would undo the first
  // one's writes (a level added, a score entered). A tab that starts a run
  // stops the runs of the others, which offer to start again.
  const otherTabs = typeof BroadcastChannel === 'function' ? new BroadcastChannel('kiemurakilpa') : null;
  if (otherTabs) {
    otherTabs.onmessage = (e) => {
      if (e.data !== 'started' || !game || !game.running) return;
      leaveRun();
      ++currentRun;
      document.title = 'Kiemurakilpa';
      say('Peli jatkuu toisessa välilehdessä.', false);
      againButton.hidden = false;
    };
  }

  // A fresh module for every run: the game, or a replay watched in files of
  // its own. The stored files are read into it before its main starts.
  function startGame(watch) {
    leaveRun();
    otherTabs?.postMessage('started');
    const run = ++currentRun;
    againButton.hidden = true;
    events.length = 0;
    firstFrame = true;
    overlayImage = null;
    // A net game is joined once; the next run is the page's own game.
    const join = watch ? null : joinTarget;
    joinTarget = null;
    const args = watch ? ['--replay', '/watch/' + watch.name] : join ? ['--join', join] : [];
    window.createKiemura({
      page: pageOfRun(run),
      arguments: args,
      print: (line) => console.log(line),
      // A replay the game refuses says why on the page.
      printErr: (line) => {
        console.warn(line);
        if (watch && line.startsWith('kiemurakilpa: ')) say(watch.label + ': ' + line.slice(14), true);
      },
      preRun: [(module) => {
        game = module;
        game.running = true;
        game.joined = !!join;
        const FS = module.FS;
        for (const dir of [GameDir, ReplayDir]) FS.mkdir(dir);
        if (watch) {
          FS.mkdir('/watch');
          FS.writeFile('/watch/' + watch.name, watch.text);
        }
        module.addRunDependency('stored-files');
        // What the run before wrote is in IndexedDB before this one reads it.
        allStored().then(() => KiemuraStorage.readAll(FS, [GameDir, ReplayDir])).then((dropped) => {
          module.populated = true;
          if (dropped.length > 0) sayDropped(dropped);
        }, (error) => {
          console.warn('kiemurakilpa: the stored files could not be read', error);
          module.populated = false;
          say('Selaimen tallennusta ei voitu lukea (' + errorName(error) + '): tällä käynnillä mitään ei tallenneta.', true);
        }).then(() => {
          watchWrites(FS);
          replayJournal(FS);
          module.removeRunDependency('stored-files');
        });
      }],
    }).then(() => listReplays());
    canvas.focus();
  }

  document.getElementById('fullscreen').addEventListener('click', () => { toggleFullScreen(); canvas.focus(); });
  document.getElementById('shot').addEventListener('click', () => { push(Event.PrintScreen, 0); canvas.focus(); });
  againButton.addEventListener('click', () => startGame());
  canvas.addEventListener('mousedown', () => canvas.focus());

  // For the page's tests and figures.
  window.kiemura = {
    clock: () => (game ? game._kiemura_clock() : 0),
    running: () => !!(game && game.running),
    replayBytes: (name) => Array.from(replayText(name)),
    replays: () => (game ? game.FS.readdir(ReplayDir).filter((n) => n.endsWith('.txt')).sort() : []),
    paused: () => overlayImage !== null,
    waitingForKey: () => waitingForKey,
    // The times of the last pictures presented, oldest first.
    presentTimes: () => {
      const n = Math.min(presents, presentTimes.length), out = [];
      for (let i = presents - n; i < presents; ++i) out.push(presentTimes[i % presentTimes.length]);
      return out;
    },
    stored: () => Number(document.body.dataset.stored) || 0,
    gameFile: (name) => {
      try { return Array.from(game.FS.readFile(GameDir + '/' + name)); } catch (e) { return null; }
    },
    gameFiles: () => (game ? game.FS.readdir(GameDir).filter((n) => !n.startsWith('.')).sort() : []),
    // The page's game no longer writes its settings when hidden, so that
    // files put in by hand stay as they are for the next visit.
    detach: () => { if (game) game.running = false; },
    // A file put into the game directory as the game writes one: whole, then renamed.
    putGameFile: (name, bytes) => {
      game.FS.writeFile(GameDir + '/.' + name + '.tmp', Uint8Array.from(bytes));
      game.FS.rename(GameDir + '/.' + name + '.tmp', GameDir + '/' + name);
    },
  };

  fitCanvas();
  startGame();
})();
