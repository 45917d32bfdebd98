// The save file checked against .NET's own BinaryFormatter (Mono's), both ways:
//
//   save-file-check write SCENARIO OUT   BinaryFormatter.Serialize of a scenario's graph
//   save-file-check read FILE            Deserialize, then the canonical JSON the game's
//                                        `save dump` prints; "ERROR: ..." and exit 1 on failure
//   save-file-check scenarios            the scenario names
//   save-file-check decode HEX...        each byte string as .NET's UTF-8 decoder reads it
//                                        (Encoding.UTF8: invalid bytes become U+FFFD),
//                                        printed as the hex of its UTF-8, one per line
//
// `read` binds the game's types by name whatever library a file names, so files of any writer
// with these records load. The JSON: `{"stages":[`, one stage per line, `],"typeMap":N,
// "isSetupRemoteConfig":B}`, keys in SaveData's then StageData's field order, no spaces,
// strings as UTF-8 with `"` `\` \b \f \n \r \t escaped and other characters below 0x20 as
// \u00xx.
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

static class SaveFileCheck
{
    static int Main(string[] args)
    {
        try
        {
            if (args.Length == 1 && args[0] == "scenarios")
            {
                foreach (var name in Scenarios.Names) Console.WriteLine(name);
                return 0;
            }
            if (args.Length == 3 && args[0] == "write") return Write(args[1], args[2]);
            if (args.Length == 2 && args[0] == "read") return Read(args[1]);
            if (args.Length >= 1 && args[0] == "decode")
            {
                for (int i = 1; i < args.Length; ++i) Console.WriteLine(Decode(args[i]));
                return 0;
            }
            Console.Error.WriteLine("usage: save-file-check write SCENARIO OUT | read FILE | scenarios");
            return 2;
        }
        catch (Exception e)
        {
            Console.WriteLine("ERROR: " + e.GetType().Name + ": " + e.Message);
            return 1;
        }
    }

    static int Write(string scenario, string path)
    {
        if (scenario == "shorter-overwrite")
        {
            // A long file, then a short graph written over it without cutting the file short,
            // as the game's original save did: old bytes follow the message end.
            Serialize(Scenarios.Make("many"), path);
            Serialize(Scenarios.Make("typical"), path);
            return 0;
        }
        Serialize(Scenarios.Make(scenario), path);
        return 0;
    }

    static string Decode(string hex)
    {
        var bytes = new byte[hex.Length / 2];
        for (int i = 0; i < bytes.Length; ++i) bytes[i] = Convert.ToByte(hex.Substring(2 * i, 2), 16);
        var text = Encoding.UTF8.GetString(bytes);
        var s = new StringBuilder();
        foreach (byte b in new UTF8Encoding(false).GetBytes(text)) s.Append(b.ToString("x2"));
        return s.Length == 0 ? "-" : s.ToString();
    }

    static void Serialize(GameData data, string path)
    {
        using (var file = new FileStream(path, FileMode.OpenOrCreate, FileAccess.Write))
            new BinaryFormatter().Serialize(file, data);
    }

    static int Read(string path)
    {
        object root;
        using (var file = File.OpenRead(path))
        {
            var formatter = new BinaryFormatter();
            formatter.Binder = new ByNameBinder();
            root = formatter.Deserialize(file);
        }
        var data = root as GameData;
        if (data == null) throw new SerializationException("the root is " + (root == null ? "null" : root.GetType().Name) + ", not GameData");
        var output = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false), 1 << 16);
        output.Write(CanonicalJson(data));
        output.Flush();
        return 0;
    }

    // ------------------------------------------------ canonical JSON
    static string CanonicalJson(GameData data)
    {
        var s = new StringBuilder();
        s.Append("{\"stages\":");
        if (data.stages == null) s.Append("null");
        else
        {
            s.Append('[');
            for (int i = 0; i < data.stages.Count; ++i)
            {
                s.Append(i == 0 ? "\n" : ",\n");
                Stage(s, data.stages[i]);
            }
            if (data.stages.Count > 0) s.Append('\n');
            s.Append(']');
        }
        s.Append(",\"typeMap\":").Append(data.typeMap);
        s.Append(",\"isSetupRemoteConfig\":").Append(data.isSetupRemoteConfig ? "true" : "false");
        s.Append("}\n");
        return s.ToString();
    }

    static void Stage(StringBuilder s, StageData st)
    {
        if (st == null)
        {
            s.Append("null");
            return;
        }
        s.Append("{\"name\":"); Str(s, st.name);
        s.Append(",\"id\":"); Str(s, st.id);
        s.Append(",\"idThumb\":"); Str(s, st.idThumb);
        s.Append(",\"index\":").Append(st.index);
        s.Append(",\"description\":"); Str(s, st.description);
        s.Append(",\"unlockType\":").Append((int)st.unlockType);
        s.Append(",\"unlockPrice\":").Append(st.unlockPrice);
        s.Append(",\"isUnlocked\":").Append(st.isUnlocked ? "true" : "false");
        s.Append(",\"isSelected\":").Append(st.isSelected ? "true" : "false");
        s.Append(",\"count\":").Append(st.count);
        s.Append(",\"countHit\":").Append(st.countHit);
        s.Append(",\"unlockPay\":").Append(st.unlockPay);
        s.Append(",\"level\":").Append(st.level);
        s.Append(",\"successCount\":").Append(st.successCount);
        s.Append(",\"background\":"); Str(s, st.background);
        s.Append(",\"saveStep\":");
        if (st.saveStep == null) s.Append("null");
        else
        {
            s.Append('[');
            for (int i = 0; i < st.saveStep.Count; ++i)
            {
                if (i > 0) s.Append(',');
                var step = st.saveStep[i];
                if (step == null) { s.Append("null"); continue; }
                s.Append("{\"index\":").Append(step.index).Append(",\"step\":").Append((int)step.step).Append('}');
            }
            s.Append(']');
        }
        s.Append('}');
    }

    static void Str(StringBuilder s, string text)
    {
        if (text == null) { s.Append("null"); return; }
        s.Append('"');
        foreach (char c in text)
        {
            switch (c)
            {
                case '"': s.Append("\\\""); break;
                case '\\': s.Append("\\\\"); break;
                case '\b': s.Append("\\b"); break;
                case '\f': s.Append("\\f"); break;
                case '\n': s.Append("\\n"); break;
                case '\r': s.Append("\\r"); break;
                case '\t': s.Append("\\t"); break;
                default:
                    if (c < 0x20) s.Append("\\u").Append(((int)c).ToString("x4"));
                    else s.Append(c);
                    break;
            }
        }
        s.Append('"');
    }

    // The game's records whatever library the file names: "StageData, Other.Lib", also inside
    // List`1[[...]] and as T[]. System types bind as usual.
    sealed class ByNameBinder : SerializationBinder
    {
        public override Type BindToType(string assemblyName, string typeName)
        {
            return Find(typeName);
        }

        static Type Find(string typeName)
        {
            const string list = "System.Collections.Generic.List`1[[";
            if (typeName.StartsWith(list))
            {
                string inner = typeName.Substring(list.Length);
                int end = inner.IndexOfAny(new[] { ',', ']' });
                Type element = Find(inner.Substring(0, end));
                return element == null ? null : typeof(List<>).MakeGenericType(element);
            }
            if (typeName.EndsWith("[]"))
            {
                Type element = Find(typeName.Substring(0, typeName.Length - 2));
                return element == null ? null : element.MakeArrayType();
            }
            if (typeName.StartsWith("System.")) return null;
            string simple = typeName.Substring(typeName.LastIndexOf('.') + 1);
            return typeof(GameData).Assembly.GetType(simple);
        }
    }
}

// The graphs the vectors are made of. Each exercises what a reader must get right.
static class Scenarios
{
    public static readonly string[] Names = { "empty", "typical", "shared-strings", "capacity", "unicode", "shorter-overwrite", "big" };

    public static GameData Make(string name)
    {
        switch (name)
        {
            case "empty": return new GameData();
            case "typical": return Typical();
            case "shared-strings": return SharedStrings();
            case "capacity": return Capacity();
            case "unicode": return Unicode();
            case "many": return Stages(300);
            case "big": return Stages(10000);
        }
        throw new ArgumentException("unknown scenario " + name);
    }

    static StageData Stage(int i, string name)
    {
        return new StageData { name = name, id = name.ToLowerInvariant(), index = i, level = i + 1 };
    }

    // Three stages: no saved steps, three, and an empty list; a background, none, and the
    // shared "" of C#'s defaults; settings that are not the defaults.
    static GameData Typical()
    {
        var g = new GameData { typeMap = 2, isSetupRemoteConfig = true };
        var a = Stage(0, "Level_1");
        a.idThumb = "thumb_level_1"; a.isUnlocked = true; a.count = 3; a.countHit = 1; a.successCount = 2; a.background = "bg_01";
        var b = Stage(1, "Level_2");
        b.isUnlocked = true; b.isSelected = true; b.unlockType = UnlockType.Gold; b.unlockPrice = 250; b.background = "";
        b.saveStep = new List<StageStepData> {
            new StageStepData { index = 0, step = MakeupStep.FACIAL_FOAM_SPRAY },
            new StageStepData { index = 1, step = MakeupStep.PIMPLE_POPPING },
            new StageStepData { index = 2, step = MakeupStep.RAZOR } };
        var c = Stage(2, "Level_3");
        c.unlockType = UnlockType.Ads; c.unlockPay = 7; c.description = "three"; c.saveStep = new List<StageStepData>();
        g.stages.Add(a); g.stages.Add(b); g.stages.Add(c);
        return g;
    }

    // One string object in several places: a stage's name and id, one background for two
    // stages, one stage's name as another's description. Written once, referenced after.
    static GameData SharedStrings()
    {
        var g = new GameData();
        string nameA = "Level_A", background = "bg_shared";
        var a = new StageData { name = nameA, id = nameA, level = 1, background = background, isUnlocked = true };
        var b = new StageData { name = "Level_B", id = "level_b", index = 1, level = 2, background = background, description = nameA };
        g.stages.Add(a); g.stages.Add(b);
        return g;
    }

    // A list whose capacity is past its count (null runs after the elements), steps with the
    // first and last MakeupStep, two empty lists (one shared empty array), UnlockType.All.
    static GameData Capacity()
    {
        var g = new GameData { stages = new List<StageData>(16) };
        for (int i = 0; i < 3; ++i) g.stages.Add(Stage(i, "Level_" + (i + 1)));
        g.stages[0].saveStep = new List<StageStepData>(8) {
            new StageStepData { index = 5, step = MakeupStep.NONE },
            new StageStepData { index = 6, step = MakeupStep.NOSE } };
        g.stages[1].saveStep = new List<StageStepData>();
        g.stages[2].saveStep = new List<StageStepData>();
        g.stages[2].unlockType = UnlockType.All;
        return g;
    }

    // Text beyond ASCII and lengths at the byte-count prefix's steps (127, 128, 16384 bytes).
    static GameData Unicode()
    {
        var g = new GameData();
        string[] texts = {
            "caf\u00e9 \u00e9t\u00e9", "\u30ab\u30bf\u30ab\u30ca", "emoji \ud83d\ude00\ud83c\udf89",
            "quote \" backslash \\ tab \t newline \n return \r", "nul \u0000 inside", "\u0001\u001f\u007f",
            new string('x', 127), new string('y', 128), new string('\u30ab', 50), new string('z', 200),
            new string('w', 16384) };
        for (int i = 0; i < texts.Length; ++i)
        {
            var s = Stage(i, "Level_" + (i + 1));
            s.description = texts[i];
            s.background = texts[texts.Length - 1 - i];
            g.stages.Add(s);
        }
        return g;
    }

    // n stages with two saved steps each, the shape of a long progress.
    static GameData Stages(int n)
    {
        var g = new GameData { typeMap = 1 };
        for (int i = 0; i < n; ++i)
        {
            var s = new StageData {
                name = "Level_" + (i + 1), id = "stage_" + (i + 1), index = i, level = i + 1, isUnlocked = i % 2 == 0,
                unlockType = (UnlockType)(i % 5), unlockPrice = i % 7, successCount = i % 3, count = i,
                background = "bg_" + (i % 10) };
            s.saveStep = new List<StageStepData> {
                new StageStepData { index = 0, step = (MakeupStep)(i % 34) },
                new StageStepData { index = 1, step = (MakeupStep)((i + 1) % 34) } };
            g.stages.Add(s);
        }
        return g;
    }
}
