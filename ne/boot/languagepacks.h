#pragma once

// The language packs: the text pack of the text language and the voice pack
// of the voice language, loaded at start-up. Main thread.

// Resolves the text and voice languages, loads the installed language packs
// of both and waits for them; a pack that is not installed is skipped.
void LoadLanguagePacks();
// LoadLanguagePacks as the start-up's blocking load (start-up phase 0).
void LoadStartupLanguagePacks();
// Start-up phase 2: the start-up handlers of the first loaded pack, then the
// language packs again, since the languages may have changed meanwhile.
void RunPackStartupHooks();
