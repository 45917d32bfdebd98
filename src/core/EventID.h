#pragma once
// The numbered events of the game's bus. The numbers are fixed (saved wiring on UI controls
// refers to them) and have gaps; posting and registering work on the numeric value, so a value
// outside this list is still a valid event.

#include <cstdint>

namespace lumora {

enum class EventID : int32_t {
  None = 0,
  OnCheckLevelPass = 1,
  InitLevel = 10,           // empty
  InitLevelInfo = 11,       // the new level instance (engine::GameObject*, its root)
  FinishLevel = 12,         // empty
  ShowHint = 13,            // empty
  ShowListLevel = 14,       // empty
  HideListLevel = 15,       // empty
  ShowSetting = 16,         // empty
  HideSetting = 17,         // empty
  ShowTutorial = 18,        // a list of 2D positions, or empty
  LevelContent = 19,        // empty
  Replay = 21,              // empty
  ShowSplash = 22,          // a number (the level loader passes 1.0)
  HideSplash = 23,          // a boolean
  ChangeBGWin = 24,         // empty
  ShowHome = 25,            // empty
  HideHome = 26,            // empty
  InternetConnection = 32,  // a boolean
  ShowLanguage = 33,        // empty
  HideLanguage = 34,        // empty
  ChangeLanguage = 35,      // empty
  WinLevel = 50,            // empty; the in-game HUD listens in the Early tier
  WinAllGame = 51,
  CheckDrag = 80,             // the released tool's scene object
  ShowHideItem = 81,          // a boolean: false hides the item group, true shows it
  CheckDraw = 82,             // a CheckData record
  WinDraw = 83,               // empty
  SelectItem = 84,            // a SelectItemInfo
  ChooseItem = 85,            // an integer: index of the chosen item
  RequestConfirmItem = 86,    // empty
  ConfirmItem = 87,           // empty
  SelectMainItem = 88,        // a SelectItemInfo
  ConfirmMainItem = 89,       // a boolean
  LevelLoadFailed = 90,       // the stage name (std::string) whose level could not be shown
  Status = 100,               // a boolean: false when the level locks input, true when it unlocks it
  SuggestTouchHint = 120,     // empty
  ShowInterBetweenStep = 200,  // empty
  SaveFailed = 300             // text: why the progress could not be saved (a toast tells the player)
};

}  // namespace lumora
