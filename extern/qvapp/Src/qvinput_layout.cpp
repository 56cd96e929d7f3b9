#include "extern/qvapp/Src/qvinputimpl.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvtext.h"
#include "extern/standin/devicetree/devicetree.h"
#include "extern/standin/rawinput/rawinput.h"
#include "extern/standin/window/window.h"

#include <algorithm>
#include <cstring>

// The keyboard's language and physical layout, and the key-label table that follows it.
namespace qv {
namespace {

constexpr char kszChannel[] = "Input";
constexpr char kszLayoutsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts\\";

struct SCodeLabel
{
    uint8_t code;
    uint16_t label;
};

// Table 0, the base layout: key code -> label.
constexpr SCodeLabel kaBaseLabels[] = {
    {30, 0},  {48, 1},   {46, 2},   {32, 3},   {18, 4},    {33, 5},   {34, 6},    {35, 7},   {23, 8},
    {36, 9},  {37, 10},  {38, 11},  {50, 12},  {49, 13},   {24, 14},  {25, 15},   {16, 16},  {19, 17},
    {31, 18}, {20, 19},  {22, 20},  {47, 21},  {17, 22},   {45, 23},  {21, 24},   {44, 25},  {2, 26},
    {3, 27},  {4, 28},   {5, 29},   {6, 30},   {7, 31},    {8, 32},   {9, 33},    {10, 34},  {11, 35},
    {59, 36}, {60, 37},  {61, 38},  {62, 39},  {63, 40},   {64, 41},  {65, 42},   {66, 43},  {67, 44},
    {68, 45}, {87, 46},  {88, 47},  {100, 48}, {1, 49},    {57, 50},  {15, 51},   {28, 52},  {42, 53},
    {54, 54}, {29, 55},  {157, 56}, {56, 57},  {184, 58},  {221, 59}, {219, 60},  {220, 61}, {41, 62},
    {12, 63}, {13, 64},  {26, 65},  {27, 66},  {43, 67},   {86, 67},  {53, 68},   {39, 69},  {40, 70},
    {51, 71}, {52, 72},  {14, 73},  {211, 74}, {210, 75},  {199, 76}, {207, 77},  {201, 78}, {209, 79},
    {84, 80}, {197, 81}, {200, 82}, {208, 83}, {203, 84},  {205, 85}, {58, 86},   {69, 87},  {70, 88},
    {79, 89}, {80, 90},  {81, 91},  {75, 92},  {76, 93},   {77, 94},  {71, 95},   {72, 96},  {73, 97},
    {82, 98}, {78, 99},  {74, 100}, {55, 101}, {181, 102}, {83, 103}, {156, 104},
};

constexpr SCodeLabel kaTable1[] = {{41, 149}, {43, 162}};
// Labels rearranged as on a Dvorak keyboard.
constexpr SCodeLabel kaTable2[] = {
    {12, 65}, {13, 66}, {16, 70}, {17, 71}, {18, 72}, {19, 15}, {20, 24}, {21, 5},  {22, 6},
    {23, 2},  {24, 17}, {25, 11}, {26, 68}, {27, 64}, {31, 14}, {32, 4},  {33, 20}, {34, 8},
    {35, 3},  {36, 7},  {37, 19}, {38, 13}, {39, 18}, {40, 63}, {44, 69}, {45, 16}, {46, 9},
    {47, 10}, {48, 23}, {49, 1},  {50, 12}, {51, 22}, {52, 21}, {53, 25},
};
constexpr SCodeLabel kaTable3[] = {
    {1, 187},  {12, 170}, {16, 0},    {17, 25},   {26, 148},  {27, 158},  {30, 16},   {39, 12},   {40, 144},
    {41, 174}, {43, 150}, {44, 22},   {50, 71},   {51, 69},   {52, 155},  {53, 161},  {58, 179},  {70, 189},
    {84, 185}, {86, 165}, {199, 181}, {201, 183}, {207, 182}, {209, 184}, {210, 188}, {211, 180},
};
constexpr SCodeLabel kaTable10[] = {{83, 186}};

struct SLayoutTable
{
    const char *pszLayout;
    uint8_t table;
};

constexpr SLayoutTable kaLayoutTables[] = {
    {"00000409", 0},  {"00020409", 0},  {"00000809", 1},  {"00000452", 1},  {"00010409", 2},
    {"0000040C", 3},  {"0001040C", 4},  {"00000C0C", 5},  {"00001009", 6},  {"0000040A", 7},
    {"0000080A", 8},  {"0000080C", 9},  {"00000813", 9},  {"0001080C", 10}, {"00000407", 11},
    {"00000807", 12}, {"0000100C", 12}, {"0000046E", 12}, {"00000413", 13}, {"00000410", 14},
    {"00000816", 15}, {"00000416", 16}, {"00010416", 16}, {"00000419", 17}, {"00010415", 18},
    {"00000406", 19}, {"0000041D", 20}, {"0000040B", 21}, {"00000414", 22}, {"0000040E", 23},
    {"0001040E", 23}, {"00010405", 24}, {"00000405", 25}, {"0001041F", 27}, {"0000041F", 28},
    {"00000401", 29}, {"00010401", 29}, {"00000404", 30}, {"00000C04", 30}, {"00001404", 30},
    {"00000804", 31}, {"00001004", 31}, {"00000411", 32}, {"00000412", 33}, {"0000041e", 34},
    {"0002041e", 34}, {"0001041e", 34}, {"0003041e", 34},
};

char16_t FoldAscii(char16_t ch)
{
    return ch >= u'a' && ch <= u'z' ? char16_t(ch - u'a' + u'A') : ch;
}

std::string Narrow(const std::u16string &text)
{
    return WideToMultiByte(text.data(), int(text.size()), kcpUtf8);
}

void Apply(uint16_t *ptable, const SCodeLabel *p, size_t c)
{
    for (size_t i = 0; i < c; ++i)
        ptable[p[i].code] = p[i].label;
}

} // namespace

void BuildKeyLabelTables(SQvKeyLabelTables *ptables)
{
    for (auto &table : ptables->labels)
        std::fill(std::begin(table), std::end(table), kKeyLabelNone);
    Apply(ptables->labels[0], kaBaseLabels, std::size(kaBaseLabels));
    for (int t = 1; t < kcKeyLabelTable; ++t)
        std::memcpy(ptables->labels[t], ptables->labels[0], sizeof(ptables->labels[0]));
    Apply(ptables->labels[1], kaTable1, std::size(kaTable1));
    Apply(ptables->labels[2], kaTable2, std::size(kaTable2));
    Apply(ptables->labels[3], kaTable3, std::size(kaTable3));
    Apply(ptables->labels[10], kaTable10, std::size(kaTable10));
    ptables->selected = kKeyLabelTableNone;
}

uint8_t KeyLabelTableOfLayout(const std::u16string &layoutName)
{
    // The system names layouts with either case of the hex digits; both choose the same table.
    for (const SLayoutTable &entry : kaLayoutTables) {
        const size_t cch = std::strlen(entry.pszLayout);
        if (layoutName.size() != cch)
            continue;
        bool fSame = true;
        for (size_t i = 0; i < cch && fSame; ++i)
            fSame = FoldAscii(layoutName[i]) == FoldAscii(char16_t(entry.pszLayout[i]));
        if (fSame)
            return entry.table;
    }
    return kKeyLabelTableNone;
}

void QvInputImpl::QueryKeyboardLayout()
{
    m_languageId = uint16_t(m_hkl & 0xFFFF);
    uint32_t error = 0;
    if (!rawin::GetLanguageName(m_languageId, &m_languageName, &error)) {
        LogChannel(kszChannel, "ERROR: Failed to retrieve keyboard locale name. (Error: \"%s\" code: 0x%08x)",
                   wnd::ErrorText(error).c_str(), error);
        return;
    }
    LogChannel(kszChannel, "Keyboard language: \"%s\" (id: %d)", Narrow(m_languageName).c_str(),
               m_languageId);
    m_layoutName.clear();
    if (!rawin::GetKeyboardLayoutName(&m_layoutName, &error)) {
        LogChannel(kszChannel, "ERROR: Failed to retrieve keyboard layout name. (Error: \"%s\" code: 0x%08x)",
                   wnd::ErrorText(error).c_str(), error);
        return;
    }
    m_pKeyLabels->selected = KeyLabelTableOfLayout(m_layoutName);
    const std::string keyPath = std::string(kszLayoutsKey) + Narrow(m_layoutName);
    std::u16string text;
    if (!devtree::ReadMachineString(keyPath, "Layout Text", &text, &error)) {
        LogChannel(kszChannel, "ERROR: Failed to open registry key \"%s\". (Error: \"%s\" code: 0x%08x)",
                   keyPath.c_str(), wnd::ErrorText(error).c_str(), error);
        return;
    }
    m_layoutText = text;
    LogChannel(kszChannel, "Keyboard physical layout: \"%s\" (id: %s)", Narrow(m_layoutText).c_str(),
               Narrow(m_layoutName).c_str());
}

} // namespace qv
