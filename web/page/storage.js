// The game's files kept in the browser's storage: one IndexedDB database per
// directory, named by the directory ("/kiemura", "/replays"), a store
// "FILE_DATA" of entries keyed by their path, { timestamp: Date, mode,
// contents: Uint8Array } for a file and { timestamp, mode } for a directory,
// indexed by timestamp. What was stored by earlier visits is read as it is.
//
// The stored entries are untrusted: an entry another program or a damaged
// profile left malformed is skipped and removed, and the rest is read as
// ever. Every store is one transaction, so an interrupted one leaves the
// stored files as they were; a store that fails (the storage full) or never
// answers ends with its error, so nothing waits for it for ever.
'use strict';

window.KiemuraStorage = (() => {
  const Version = 21, StoreName = 'FILE_DATA';
  const TypeBits = 0o170000, Directory = 0o040000, RegularFile = 0o100000;
  // Longer than a store of the largest files takes; a store still
  // unanswered then is given up as failed.
  const Patience = 15000;

  const databases = new Map();  // name: Promise of the open database

  function withTimeout(promise, what) {
    let timer = 0;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(what + ': no answer in ' + Patience / 1000 + ' s')), Patience);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
  }

  function open(name) {
    if (databases.has(name)) return databases.get(name);
    const opened = new Promise((resolve, reject) => {
      const request = indexedDB.open(name, Version);
      request.onupgradeneeded = () => {
        const db = request.result;
        const store = db.objectStoreNames.contains(StoreName)
          ? request.transaction.objectStore(StoreName) : db.createObjectStore(StoreName);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      request.onsuccess = () => {
        const db = request.result;
        // Another tab opening a newer layout: this one lets go.
        db.onversionchange = () => { db.close(); databases.delete(name); };
        resolve(db);
      };
      request.onerror = () => reject(request.error || new Error('the storage could not be opened'));
      request.onblocked = () => reject(new Error('the storage is held by another tab'));
    });
    databases.set(name, opened);
    opened.catch(() => databases.delete(name));
    return withTimeout(opened, name);
  }

  // Resolves with the transaction's work once it has completed; rejects
  // with its error when it aborts.
  function finished(tx, result, thrown = () => null) {
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve(result());
      tx.onabort = () => reject(tx.error || thrown() || new Error('the store was interrupted'));
    });
  }

  // Why a stored entry of directory `root` cannot be taken, in the page's
  // words, or '' when it can; `dirs` holds the directories taken so far (parents sort first).
  function fault(key, value, root, dirs) {
    if (typeof key !== 'string' || !key.startsWith(root + '/')) return 'väärässä hakemistossa';
    const parts = key.slice(root.length + 1).split('/');
    if (parts.some((p) => p === '' || p === '.' || p === '..' || p.length > 255 || p.includes('\0'))) return 'nimi ei kelpaa';
    if (parts.length > 1 && !dirs.has(key.slice(0, key.lastIndexOf('/')))) return 'sen hakemisto puuttuu';
    if (value === null || typeof value !== 'object') return 'tyhjä merkintä';
    if (!(value.timestamp instanceof Date) || !Number.isFinite(value.timestamp.getTime())) return 'aika puuttuu';
    if (!Number.isInteger(value.mode)) return 'tyyppi puuttuu';
    const type = value.mode & TypeBits;
    if (type === RegularFile) return value.contents instanceof Uint8Array ? '' : 'sisältö puuttuu';
    if (type === Directory) return '';
    return 'ei tiedosto eikä hakemisto';
  }

  // Reads directory `root`'s stored files into FS (the directory exists and
  // is empty). Resolves with the entries dropped: [{ key, why }].
  async function read(FS, root) {
    const db = await open(root);
    const tx = db.transaction(StoreName, 'readonly');
    const entries = [];
    const cursor = tx.objectStore(StoreName).openCursor();
    cursor.onsuccess = () => {
      const at = cursor.result;
      if (!at) return;
      entries.push([at.primaryKey, at.value]);
      at.continue();
    };
    await withTimeout(finished(tx, () => null), root);

    const dropped = [], dirs = new Set();
    entries.sort(([a], [b]) => (String(a) < String(b) ? -1 : String(a) > String(b) ? 1 : 0));
    for (const [key, value] of entries) {
      let why = fault(key, value, root, dirs);
      if (!why) {
        try {
          if ((value.mode & TypeBits) === Directory) {
            FS.mkdir(key);
            dirs.add(key);
          } else {
            FS.writeFile(key, value.contents);
          }
          // Kept readable and writable by the game whatever bits were stored.
          FS.chmod(key, (value.mode & 0o777) | ((value.mode & TypeBits) === Directory ? 0o700 : 0o600));
          FS.utime(key, value.timestamp.getTime(), value.timestamp.getTime());
        } catch (e) {
          why = String(e.message || e.code || e);
        }
      }
      if (why) dropped.push({ key, why });
    }
    if (dropped.length > 0) {
      // Removed, so that the next visit does not meet them again; when that
      // fails too, the next visit skips them again.
      try {
        const clear = db.transaction(StoreName, 'readwrite');
        const store = clear.objectStore(StoreName);
        for (const { key } of dropped) store.delete(key);
        await withTimeout(finished(clear, () => null), root);
      } catch (e) {
        console.warn('kiemurakilpa: the damaged stored entries could not be removed', e);
      }
    }
    return dropped;
  }

  // Every file and directory under root, with its time and mode.
  function localEntries(FS, root) {
    const found = new Map();
    const check = [root];
    while (check.length > 0) {
      const dir = check.pop();
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        const stat = FS.stat(path);
        if (FS.isDir(stat.mode)) check.push(path);
        else if (!FS.isFile(stat.mode)) continue;
        found.set(path, { mode: stat.mode, time: new Date(stat.mtime).getTime() });
      }
    }
    return found;
  }

  // Stores directory `root` of FS as it stands: the changed entries written,
  // the gone ones removed, in one transaction.
  async function store(FS, root) {
    const db = await open(root);
    const tx = db.transaction(StoreName, 'readwrite');
    const store = tx.objectStore(StoreName);
    let thrown = null;
    const done = finished(tx, () => null, () => thrown);
    const stored = new Map();  // key: time, NaN when not a date
    const keys = store.getAllKeys();
    keys.onsuccess = () => {
      for (const key of keys.result) stored.set(key, NaN);
      const times = store.index('timestamp').openKeyCursor();
      times.onsuccess = () => {
        const at = times.result;
        if (at) {
          if (at.key instanceof Date) stored.set(at.primaryKey, at.key.getTime());
          at.continue();
          return;
        }
        // The files as they stand now, listed and read at one moment: the
        // game may have written more while the stored times were read.
        try {
          const local = localEntries(FS, root);
          for (const [path, { mode, time }] of local) {
            if (stored.get(path) === time) continue;
            const entry = { timestamp: new Date(time), mode };
            if (FS.isFile(mode)) entry.contents = FS.readFile(path);
            store.put(entry, path);
          }
          for (const key of stored.keys()) if (!local.has(key)) store.delete(key);
        } catch (e) {
          thrown = e;
          tx.abort();
        }
      };
    };
    return withTimeout(done, root);
  }

  // The directories read, each in turn; the entries dropped of all.
  async function readAll(FS, roots) {
    const dropped = [];
    for (const root of roots) dropped.push(...await read(FS, root));
    return dropped;
  }

  // The directories stored side by side; rejects with the first failure
  // once every one has ended.
  async function storeAll(FS, roots) {
    const ends = await Promise.allSettled(roots.map((root) => store(FS, root)));
    const failed = ends.find((e) => e.status === 'rejected');
    if (failed) throw failed.reason;
  }

  return { readAll, storeAll };
})();
