// The game's save records as .NET declares them, compiled into a library named
// "Assembly-CSharp" (the name the game's own writer puts in its files), so that
// BinaryFormatter writes and reads the same types. Field order matters: it is the order
// BinaryFormatter writes the members in (a derived class's own fields, then its base's).
using System;
using System.Collections.Generic;

public enum UnlockType : int { None = 0, Gold = 1, Gem = 2, Ads = 3, Star = 4, All = 9999 }

public enum MakeupStep : int
{
    NONE = -1, FACIAL_FOAM_SPRAY = 0, FACIAL_SHOWER = 1, PIMPLE_POPPING = 2, SPRAY_MASK = 3,
    CLEAR_MASK = 4, FOUNDATION = 5, EYE_SHADOW = 6, EYE_BROWN_LINER = 7, MASCARA = 8,
    LIPSTICK = 9, BLUSH = 10, CUCUMBER = 11, LICE_SPRAY = 12, RAZOR = 13,
    MAGGOTS_TWEEZERS = 14, APPLY_MEDICINE = 15, FACEPAINTING = 16, EYESLASHES = 17,
    SPRAY_FOUNDATION = 18, BOTOX = 19, SHAMPPOO = 20, COMB = 21, SCISSOR = 22,
    CONTACT_LENS = 23, LIP_SKIN = 24, LIP_BAM = 25, CONCEALER = 26, CUSHION = 27,
    MAKEUP_REMOVAL = 28, BRUSH_TEETH = 29, WATER_TOOTHPICK = 30, BRACE = 31,
    LIPOSUCTION = 32, NOSE = 33
}

[Serializable]
public class SaveData
{
    public string name = "";
    public string id = "";
    public string idThumb = "";
    public int index = 0;
    public string description = "";
    public UnlockType unlockType = UnlockType.Star;
    public int unlockPrice = 1;
    public bool isUnlocked = false;
    public bool isSelected = false;
    public int count = 0;
    public int countHit = 0;
    public int unlockPay = 0;
}

[Serializable]
public class StageStepData
{
    public int index;
    public MakeupStep step;
}

[Serializable]
public class StageData : SaveData
{
    public int level;
    public int successCount;
    public string background;
    public List<StageStepData> saveStep;
}

[Serializable]
public class GameData
{
    public List<StageData> stages = new List<StageData>();
    public int typeMap = -1;
    public bool isSetupRemoteConfig = false;
}
