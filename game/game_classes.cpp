// The classes the game creates by id (records of the data, saved games,
// replays, the interface's windows, effects), kept linked into r7, into the
// test that checks the game can make them and into the saved-game fuzz target.
#include "misc/class_registry.h"

DEFINE_REGISTRATION_UNIT(GameClasses)

// The interface's records load with the demo data.
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
// Windows' texts and the mark-up measure and draw with the 2D fonts.
LINK_REGISTRATION_UNIT(UIText)
// The window screen with its reactions, checks, effectors and sequences.
LINK_REGISTRATION_UNIT(UIScreen)
// The controls: backgrounds, bitmaps, buttons and their radio groups.
LINK_REGISTRATION_UNIT(Widgets)
// The screens' pop-up boxes and tooltip window.
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(SoundRecords)
// The game starts of the console and the classes saved games and replays store.
LINK_REGISTRATION_UNIT(GameStartCommands)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(NetGameCommands)
// The screens' camera shots and mouse cursors.
LINK_REGISTRATION_UNIT(CameraRecords)
// The faders, the particle effects and the projected decals, joined to the
// game view's creators, and the screenshot texture of stored pictures.
LINK_REGISTRATION_UNIT(EffectsFaders)
LINK_REGISTRATION_UNIT(EffectsParticles)
LINK_REGISTRATION_UNIT(EffectsDecals)
LINK_REGISTRATION_UNIT(EffectsScreenshots)
// The main menu with "mainmenu", and the commands that open the other screens.
LINK_REGISTRATION_UNIT(MainMenu)
LINK_REGISTRATION_UNIT(ScreenCommands)
// The multiplayer lobby with "server".
LINK_REGISTRATION_UNIT(MultiplayerLobby)
// The combat arena screen with its options dialog.
LINK_REGISTRATION_UNIT(CombatArena)
// The arena's cinematic shots and information windows.
LINK_REGISTRATION_UNIT(CombatShots)
LINK_REGISTRATION_UNIT(CombatInfo)
