// The lint of every JavaScript file and module of web/ and tests/web/ (npx eslint, run by the
// style label). Each file is read with the globals of the place it runs in.
import js from '@eslint/js';
import globals from 'globals';

// The emulation's libraries (--js-library) are no plain JavaScript, and the processor below reads
// them as emscripten does:
// - each build-time macro, {{{ ... }}}, becomes an expression of the names it writes into the
//   output (its quoted arguments), so that a name only a macro uses still counts as used;
// - a library entry sees every entry that the file names as a dependency ('$name' is the
//   entry `name`, a C function 'name' is `_name`), every `$name` entry the file defines, and
//   the emulation's own functions that web/sdl_mends.js keeps as vexlorn_emulated_<name>.
// The names are declared at the end of the text, so that every finding keeps its place.
const macro_types = new Set(['i8', 'i16', 'i32', 'i64', 'float', 'double', 'void*', '*']);
const emscripten_library = {
  preprocess(text) {
    const read = text.replace(/\{\{\{[\s\S]*?\}\}\}/g, (macro) => {
      const written = [...macro.matchAll(/'([^']*)'/g)].map((m) => m[1])
        .filter((arg) => !macro_types.has(arg));
      const lines = macro.split('\n').length - 1;
      return `void [${written.join(', ')}]` + '\n'.repeat(lines);
    });
    const names = new Set();
    for (const [, name] of text.matchAll(/'\$(\w+)'/g)) {
      names.add(name);
    }
    for (const [, name] of text.matchAll(/\$(\w+)\s*:/g)) {
      names.add(name);
    }
    for (const [, list] of text.matchAll(/__deps\s*:\s*\[([^\]]*)\]/g)) {
      for (const [, name] of list.matchAll(/'([A-Za-z]\w*)'/g)) {
        names.add(`_${name}`);
      }
    }
    for (const [, name] of text.matchAll(/vexlorn_wrap\('(\w+)'/g)) {
      names.add(`vexlorn_emulated_${name}`);
    }
    // Only what the code uses: an entry no other entry calls is no finding.
    const used = [...names].filter((name) => name && !name.includes('__') &&
      new RegExp(`(^|[^$'\\w])${name}\\b`).test(read));
    return [used.length ? `${read}\n/* global ${used.join(', ')} */\n` : read];
  },
  postprocess: (messages) => messages.flat(),
  supportsAutofix: false,
};

export default [
  { ignores: ['node_modules/', 'build*/'] },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  // The tests, the shared browser client and the figures run in Node.
  {
    files: ['tests/web/**/*.mjs', 'web/**/*.mjs', 'eslint.config.mjs'],
    languageOptions: { sourceType: 'module', globals: globals.node },
  },
  // The emulation's libraries (--js-library) run in emscripten's compiler and are pasted into
  // the module; the pre-js runs inside the module. Both see the module's own names.
  {
    files: ['web/page_clock.js', 'web/sdl_mends.js', 'web/settings_store.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        LibraryManager: 'readonly',
        mergeInto: 'readonly',
        addToLibrary: 'readonly',
        EMSCRIPTEN_VERSION: 'readonly',
        Module: 'readonly',
        FS: 'readonly',
        IDBFS: 'readonly',
        HEAPU8: 'readonly',
        HEAPU32: 'readonly',
        C_STRUCTS: 'readonly',
        out: 'readonly',
        err: 'readonly',
        UTF8ToString: 'readonly',
        addRunDependency: 'readonly',
        removeRunDependency: 'readonly',
      },
    },
  },
  // The clock's pause holds the sound of the emulation's SDL when there is one, without
  // depending on it.
  {
    files: ['web/page_clock.js'],
    languageOptions: { globals: { SDL: 'readonly' } },
  },
  // Where emscripten 3.1.69 keeps the images its preloader decoded (3.1.6: on Module).
  {
    files: ['web/sdl_mends.js'],
    languageOptions: { globals: { preloadedImages: 'readonly' } },
  },
  {
    files: ['web/page_clock.js', 'web/sdl_mends.js'],
    plugins: { vexlorn: { processors: { emscripten_library } } },
    processor: 'vexlorn/emscripten_library',
  },
  // The page's scripts are plain scripts that share the page: vexlorn_page is the state the
  // first of them makes, vexlorn_layout the layout's function; the runtime's Module and its run
  // dependencies are the game's.
  {
    files: ['web/page/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        vexlorn_page: 'writable',
        vexlorn_layout: 'readonly',
        Module: 'readonly',
        addRunDependency: 'readonly',
        removeRunDependency: 'readonly',
      },
    },
  },
  {
    files: ['web/sw.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
];
