// Names of key codes ("VK_RETURN" is 13), both ways.
#include "common/QxUtilK.h"

#include <QHash>

namespace {
// One pairing of code and name. The canonical table feeds both lookup directions, the alias table
// only the one from name to code.
struct TKeyName {
    std::uint16_t code;
    const char* name;
};

// Canonical names, by code.
const TKeyName kKeyNames[] = {
    {0, "VK_UNKNOWN"},
    {1, "VK_LBUTTON"},
    {2, "VK_RBUTTON"},
    {3, "VK_CANCEL"},
    {4, "VK_MBUTTON"},
    {5, "VK_XBUTTON1"},
    {6, "VK_XBUTTON2"},
    {8, "VK_BACK"},
    {9, "VK_TAB"},
    {12, "VK_CLEAR"},
    {13, "VK_RETURN"},
    {16, "VK_SHIFT"},
    {17, "VK_CONTROL"},
    {18, "VK_MENU"},
    {19, "VK_PAUSE"},
    {20, "VK_CAPITAL"},
    {21, "VK_KANA"},
    {23, "VK_JUNJA"},
    {24, "VK_FINAL"},
    {25, "VK_KANJI"},
    {27, "VK_ESCAPE"},
    {28, "VK_CONVERT"},
    {29, "VK_NONCONVERT"},
    {30, "VK_ACCEPT"},
    {31, "VK_MODECHANGE"},
    {32, "VK_SPACE"},
    {33, "VK_PRIOR"},
    {34, "VK_NEXT"},
    {35, "VK_END"},
    {36, "VK_HOME"},
    {37, "VK_LEFT"},
    {38, "VK_UP"},
    {39, "VK_RIGHT"},
    {40, "VK_DOWN"},
    {41, "VK_SELECT"},
    {42, "VK_PRINT"},
    {43, "VK_EXECUTE"},
    {44, "VK_SNAPSHOT"},
    {45, "VK_INSERT"},
    {46, "VK_DELETE"},
    {47, "VK_HELP"},
    {48, "VK_0"},
    {49, "VK_1"},
    {50, "VK_2"},
    {51, "VK_3"},
    {52, "VK_4"},
    {53, "VK_5"},
    {54, "VK_6"},
    {55, "VK_7"},
    {56, "VK_8"},
    {57, "VK_9"},
    {65, "VK_A"},
    {66, "VK_B"},
    {67, "VK_C"},
    {68, "VK_D"},
    {69, "VK_E"},
    {70, "VK_F"},
    {71, "VK_G"},
    {72, "VK_H"},
    {73, "VK_I"},
    {74, "VK_J"},
    {75, "VK_K"},
    {76, "VK_L"},
    {77, "VK_M"},
    {78, "VK_N"},
    {79, "VK_O"},
    {80, "VK_P"},
    {81, "VK_Q"},
    {82, "VK_R"},
    {83, "VK_S"},
    {84, "VK_T"},
    {85, "VK_U"},
    {86, "VK_V"},
    {87, "VK_W"},
    {88, "VK_X"},
    {89, "VK_Y"},
    {90, "VK_Z"},
    {91, "VK_LWIN"},
    {92, "VK_RWIN"},
    {93, "VK_APPS"},
    {95, "VK_SLEEP"},
    {96, "VK_NUMPAD0"},
    {97, "VK_NUMPAD1"},
    {98, "VK_NUMPAD2"},
    {99, "VK_NUMPAD3"},
    {100, "VK_NUMPAD4"},
    {101, "VK_NUMPAD5"},
    {102, "VK_NUMPAD6"},
    {103, "VK_NUMPAD7"},
    {104, "VK_NUMPAD8"},
    {105, "VK_NUMPAD9"},
    {106, "VK_MULTIPLY"},
    {107, "VK_ADD"},
    {108, "VK_SEPARATOR"},
    {109, "VK_SUBTRACT"},
    {110, "VK_DECIMAL"},
    {111, "VK_DIVIDE"},
    {112, "VK_F1"},
    {113, "VK_F2"},
    {114, "VK_F3"},
    {115, "VK_F4"},
    {116, "VK_F5"},
    {117, "VK_F6"},
    {118, "VK_F7"},
    {119, "VK_F8"},
    {120, "VK_F9"},
    {121, "VK_F10"},
    {122, "VK_F11"},
    {123, "VK_F12"},
    {124, "VK_F13"},
    {125, "VK_F14"},
    {126, "VK_F15"},
    {127, "VK_F16"},
    {128, "VK_F17"},
    {129, "VK_F18"},
    {130, "VK_F19"},
    {131, "VK_F20"},
    {132, "VK_F21"},
    {133, "VK_F22"},
    {134, "VK_F23"},
    {135, "VK_F24"},
    {144, "VK_NUMLOCK"},
    {145, "VK_SCROLL"},
    {160, "VK_LSHIFT"},
    {161, "VK_RSHIFT"},
    {162, "VK_LCONTROL"},
    {163, "VK_RCONTROL"},
    {164, "VK_LMENU"},
    {165, "VK_RMENU"},
    {166, "VK_BROWSER_BACK"},
    {167, "VK_BROWSER_FORWARD"},
    {168, "VK_BROWSER_REFRESH"},
    {169, "VK_BROWSER_STOP"},
    {170, "VK_BROWSER_SEARCH"},
    {171, "VK_BROWSER_FAVORITES"},
    {172, "VK_BROWSER_HOME"},
    {173, "VK_VOLUME_MUTE"},
    {174, "VK_VOLUME_DOWN"},
    {175, "VK_VOLUME_UP"},
    {176, "VK_MEDIA_NEXT_TRACK"},
    {177, "VK_MEDIA_PREV_TRACK"},
    {178, "VK_MEDIA_STOP"},
    {179, "VK_MEDIA_PLAY_PAUSE"},
    {180, "VK_LAUNCH_MAIL"},
    {181, "VK_LAUNCH_MEDIA_SELECT"},
    {182, "VK_LAUNCH_APP1"},
    {183, "VK_LAUNCH_APP2"},
    {186, "VK_OEM_1"},
    {187, "VK_OEM_PLUS"},
    {188, "VK_OEM_COMMA"},
    {189, "VK_OEM_MINUS"},
    {190, "VK_OEM_PERIOD"},
    {191, "VK_OEM_2"},
    {192, "VK_OEM_3"},
    {219, "VK_OEM_4"},
    {220, "VK_OEM_5"},
    {221, "VK_OEM_6"},
    {222, "VK_OEM_7"},
    {223, "VK_OEM_8"},
    {226, "VK_OEM_102"},
    {231, "VK_PROCESSKEY"},
    {246, "VK_ATTN"},
    {247, "VK_CRSEL"},
    {248, "VK_EXSEL"},
    {249, "VK_EREOF"},
    {250, "VK_PLAY"},
    {251, "VK_ZOOM"},
    {252, "VK_NONAME"},
    {253, "VK_PA1"},
    {254, "VK_OEM_CLEAR"},
    {255, "VK_UNDEFINED"},
    {256, "VK_LCL_POWER"},
    {257, "VK_LCL_CALL"},
    {258, "VK_LCL_ENDCALL"},
    {259, "VK_LCL_AT"},
    {65535, "VK_HIGHESTVALUE"}};

// Understood when read, never produced.
const TKeyName kKeyAliases[] = {
    {21, "VK_HANGUL"},
    {25, "VK_HANJA"},
    {18, "VK_LCL_ALT"},
    {20, "VK_LCL_CAPSLOCK"},
    {164, "VK_LCL_LALT"},
    {165, "VK_LCL_RALT"},
    {186, "VK_LCL_SEMI_COMMA"},
    {187, "VK_LCL_EQUAL"},
    {188, "VK_LCL_COMMA"},
    {189, "VK_LCL_MINUS"},
    {190, "VK_LCL_POINT"},
    {191, "VK_LCL_SLASH"},
    {192, "VK_LCL_TILDE"},
    {219, "VK_LCL_OPEN_BRAKET"},
    {220, "VK_LCL_BACKSLASH"},
    {221, "VK_LCL_CLOSE_BRAKET"},
    {222, "VK_LCL_QUOTE"}};

// Holds canonical names and aliases, so several names may lead to one code: "VK_KANA" and
// "VK_HANGUL" both give 21.
const QHash<QString, std::uint16_t>& NameIndex()
{
    static const QHash<QString, std::uint16_t> index = [] {
        QHash<QString, std::uint16_t> h;
        for (const TKeyName& k : kKeyNames) h.insert(QString::fromLatin1(k.name), k.code);
        for (const TKeyName& k : kKeyAliases) h.insert(QString::fromLatin1(k.name), k.code);
        return h;
    }();
    return index;
}

// Leaves the aliases out. An alias therefore changes when it is read and written back:
// "VK_LCL_COMMA" gives 188, and 188 gives "VK_OEM_COMMA". Codes must stay unique in kKeyNames,
// because a second entry would replace the first here.
const QHash<std::uint16_t, QString>& CodeIndex()
{
    static const QHash<std::uint16_t, QString> index = [] {
        QHash<std::uint16_t, QString> h;
        for (const TKeyName& k : kKeyNames) h.insert(k.code, QString::fromLatin1(k.name));
        return h;
    }();
    return index;
}
}  // namespace

// The index holds upper-case names only, so ASCII letters are raised first and "vk_return" gives
// 13. Blanks are not trimmed. The result 0 is ambiguous: it stands for an empty name, an unknown
// name and "VK_UNKNOWN" itself.
std::uint16_t KeyNameToCode(const QString& name)
{
    if (name.isEmpty()) return 0;
    QString upper = name;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return NameIndex().value(upper, 0);
}

// A code without an entry, such as 7, gives an empty string, whereas 0 gives "VK_UNKNOWN".
QString KeyCodeToName(std::uint16_t code) { return CodeIndex().value(code); }

// Tries the contiguous ranges first, then the keys that differ on the keypad, then the common
// table. The order matters, since a keypad key not treated earlier falls through to the common
// table: Home from the keypad gives 36 like the other Home key.
std::uint16_t QtKeyToKeyCode(int qtKey, bool keypad)
{
    // Qt's digit values equal the codes 48 to 57, so they pass unchanged; on the keypad 7 becomes
    // 96 + 7 = 103, "VK_NUMPAD7".
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return std::uint16_t(keypad ? 96 + (qtKey - Qt::Key_0) : qtKey);
    // Qt gives letters the value of the capital letter, 65 to 90, which is also their code here.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return std::uint16_t(qtKey);
    // Qt numbers the function keys without gaps, so F5 is 112 + 4 = 116 and F24 is 135. Higher
    // function keys match nothing below and give 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return std::uint16_t(112 + (qtKey - Qt::Key_F1));
    // These keys have codes of their own on the keypad: plus is 107 here but 187 on the main
    // block. Without this switch ahead of the common one they would get the main-block codes.
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        // Which character the decimal key sends depends on the keyboard layout, so both map to the
        // one code 110.
        case Qt::Key_Period: case Qt::Key_Comma: return 110;
        case Qt::Key_Slash: return 111;
        case Qt::Key_Enter: return 13;
        default: break;
        }
    }
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    // Qt reports Shift+Tab as Key_Backtab; it is the same physical key, so it shares the code.
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    // Qt's key value does not tell left from right for Shift, Control and Alt, so the general
    // codes 16 to 18 are returned and the sided ones, 160 to 165, never are.
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Mode_switch: return 31;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Select: return 41;
    case Qt::Key_Print: return 42;
    case Qt::Key_Execute: return 43;
    case Qt::Key_SysReq: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Help: return 47;
    // The system key can arrive as Key_Meta or as Key_Super_L, depending on the platform's key
    // mapping. Without a side it counts as the left one.
    case Qt::Key_Meta: case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    // This is the context-menu key, 93 or "VK_APPS". The similar name "VK_MENU" is code 18 and
    // belongs to Alt above.
    case Qt::Key_Menu: return 93;
    case Qt::Key_Sleep: return 95;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    // The browser's back key, not Backspace, which is 8 above. Likewise Key_HomePage gives 172 and
    // Key_Home 36.
    case Qt::Key_Back: return 166;
    case Qt::Key_Forward: return 167;
    case Qt::Key_Refresh: return 168;
    case Qt::Key_Stop: return 169;
    case Qt::Key_Search: return 170;
    case Qt::Key_Favorites: return 171;
    case Qt::Key_HomePage: return 172;
    case Qt::Key_VolumeMute: return 173;
    case Qt::Key_VolumeDown: return 174;
    case Qt::Key_VolumeUp: return 175;
    case Qt::Key_MediaNext: return 176;
    case Qt::Key_MediaPrevious: return 177;
    case Qt::Key_MediaStop: return 178;
    // Play and the play/pause toggle share one code; Qt's separate Key_Play has 250 further down.
    case Qt::Key_MediaTogglePlayPause: case Qt::Key_MediaPlay: return 179;
    case Qt::Key_LaunchMail: return 180;
    case Qt::Key_LaunchMedia: return 181;
    // Qt counts the launch keys from 0 and the names count from 1, so Launch0 is "VK_LAUNCH_APP1".
    case Qt::Key_Launch0: return 182;
    case Qt::Key_Launch1: return 183;
    // From here on Qt's value names the character typed, while the code names a key. Shifted
    // characters without a case of their own, such as the colon, therefore give 0.
    case Qt::Key_Semicolon: return 186;
    // Plus and equals share a key on the US layout, hence one code. A keypad plus has already
    // returned 107 by now.
    case Qt::Key_Plus: case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    case Qt::Key_QuoteLeft: return 192;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_Backslash: return 220;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Apostrophe: return 222;
    // Both characters sit on the extra key that ISO keyboards have beside the left Shift,
    // "VK_OEM_102".
    case Qt::Key_Less: case Qt::Key_Greater: return 226;
    case Qt::Key_Play: return 250;
    case Qt::Key_Zoom: return 251;
    // Codes from 256 up lie beyond one byte, so a caller must keep the full 16 bits.
    case Qt::Key_PowerOff: return 256;
    case Qt::Key_Call: return 257;
    case Qt::Key_Hangup: return 258;
    case Qt::Key_At: return 259;
    // 0 means no code; KeyCodeToName turns it into "VK_UNKNOWN".
    default: return 0;
    }
}
