// settings_store.js: keeps the game's settings file for the player across visits, in the
// browser's IndexedDB (linked with --pre-js, so it runs inside the module beside FS).
//
// The game opens Video_Settings.cfg in its working folder, the root of the in-memory file
// system. Before main runs, the stored copy is put there; whenever the game has written the
// file, the new contents are copied to the stored folder and saved. The game writes a new
// file beside it and renames it over the old one, so a rename onto the name counts as a
// write, as does closing the file itself after writing it.
//
// Without IndexedDB (some private windows, some embeds), or when the stored copy cannot be
// opened, the game starts all the same: its settings last for the visit, and the console says
// so once.

var vexlorn_settings_name = 'Video_Settings.cfg';
var vexlorn_store = '/persist';

var vexlorn_settings_kept = true;

function vexlorn_visit_only(reason) {
  vexlorn_settings_kept = false;
  out('settings: kept for this visit only (' + reason + ')');
}

// A sandboxed frame or a locked-down browser can throw on the mere mention of the store.
function vexlorn_has_store() {
  try {
    return typeof indexedDB != 'undefined' && !!indexedDB && typeof indexedDB.open == 'function';
  } catch (error) {
    vexlorn_visit_only('the browser refuses IndexedDB: ' + error);
    return null;
  }
}

function vexlorn_restore_settings() {
  var has_store = vexlorn_has_store();
  if (has_store === null) {
    return;
  }
  if (!has_store) {
    vexlorn_visit_only('this browser offers no IndexedDB');
    return;
  }
  try {
    FS.mkdir(vexlorn_store);
    FS.mount(IDBFS, {}, vexlorn_store);
  } catch (error) {
    vexlorn_visit_only('the browser refuses IndexedDB: ' + error);
    return;
  }
  addRunDependency('vexlorn-settings');
  var done = false;
  function restored(error) {
    if (done) {
      return;
    }
    done = true;
    if (error) {
      vexlorn_visit_only('the stored settings cannot be opened: ' + error);
    } else {
      var stored = vexlorn_store + '/' + vexlorn_settings_name;
      if (FS.analyzePath(stored).exists) {
        FS.writeFile('/' + vexlorn_settings_name, FS.readFile(stored));
      }
    }
    if (vexlorn_settings_kept) {
      vexlorn_watch_settings();
    }
    removeRunDependency('vexlorn-settings');
  }
  try {
    FS.syncfs(true, restored);
  } catch (error) {
    restored(error);
  }
}

function vexlorn_watch_settings() {
  var rename = FS.rename;
  FS.rename = function(old_path, new_path) {
    var result = rename(old_path, new_path);
    if (new_path === '/' + vexlorn_settings_name || new_path === vexlorn_settings_name) {
      vexlorn_save_settings();
    }
    return result;
  };
  var close = FS.close;
  FS.close = function(stream) {
    var written = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
    var path = stream.path;
    close(stream);
    if (written && path === '/' + vexlorn_settings_name) {
      vexlorn_save_settings();
    }
  };
}

function vexlorn_save_settings() {
  function saved(error) {
    if (error) {
      err('settings: cannot store the settings: ' + error);
    }
    window.dispatchEvent(new Event(error ? 'vexlorn-settings-unsaved' : 'vexlorn-settings-saved'));
  }
  try {
    FS.writeFile(vexlorn_store + '/' + vexlorn_settings_name,
                 FS.readFile('/' + vexlorn_settings_name));
    FS.syncfs(false, saved);
  } catch (error) {
    saved(error);
  }
}

Module['preRun'] = (Module['preRun'] || []).concat([vexlorn_restore_settings]);
