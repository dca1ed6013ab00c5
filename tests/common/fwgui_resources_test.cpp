// The dialog resource manager: font and texture caches, device events, the
// dialog ring; blend colours and the default elements.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fwgui_fixture.h"
#include "platform/base/format.h"

namespace gui_test {
namespace {

using ResourceTest = GuiTest;

// --- caches ---------------------------------------------------------------------------------

struct FontCase {
    // Used only as the suffix of the test instance's name.
    const char* name;
    const wchar_t* firstFace;
    LONG firstWeight;
    const wchar_t* secondFace;
    LONG secondWeight;
    // Whether the second lookup returns node 0 instead of appending node 1.
    bool same;
};

// The parameterised tests build their own manager and do not use the GuiTest fixture.
class FontCacheTest : public ::testing::TestWithParam<FontCase> {};

// AddFont returns the index of the node it found or appended, so on a fresh manager the first font
// is always node 0.
TEST_P(FontCacheTest, SecondLookUpFindsOrAppends) {
    const FontCase& c = GetParam();
    CFWDialogResourceManager m;
    const int first = m.AddFont(c.firstFace, 14, c.firstWeight);
    const int second = m.AddFont(c.secondFace, 14, c.secondWeight);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, c.same ? 0 : 1);
    EXPECT_EQ(m.GetFontCount(), c.same ? 1 : 2);
}

// The name generator turns each case into its own test name, e.g.
// Cases/FontCacheTest.SecondLookUpFindsOrAppends/PrefixOfCached.
INSTANTIATE_TEST_SUITE_P(Cases, FontCacheTest,
                         ::testing::Values(FontCase{"SameTwice", L"Arial", 400, L"Arial", 400, true},
                                           FontCase{"OtherWeight", L"Arial", 400, L"Arial", 700, false},
                                           FontCase{"IgnoresCase", L"Arial", 400, L"ARIAL", 400, true},
                                           // Only the requested face's length is compared.
                                           FontCase{"PrefixOfCached", L"Arial Black", 400, L"Arial", 400, true},
                                           FontCase{"LongerThanCached", L"Arial", 400, L"Arial Black", 400, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same face and weight at another height appends node 1, which keeps the face and the height
// given.
TEST_F(ResourceTest, FontHeightTakesPartInTheLookUp) {
    CFWDialogResourceManager m;
    EXPECT_EQ(m.AddFont(L"Arial", 14, 400), 0);
    EXPECT_EQ(m.AddFont(L"Arial", 28, 400), 1);
    EXPECT_EQ(std::wstring(m.GetFontNode(1)->strFace), L"Arial");
    EXPECT_EQ(m.GetFontNode(1)->nHeight, 28);
}

// File names match case-insensitively and by prefix of the cached name ("Bild1" finds
// "Bild10.bmp"), but a longer name does not. Resource textures are matched by resource and module:
// a named resource ignores case, another module gives another node. A node made from a resource
// has no file source; one named by text has ID 0 and keeps its name in strFilename.
TEST_F(ResourceTest, TextureLookUpsKeepFilesAndResourcesApart) {
    CFWDialogResourceManager m;
    const int file = m.AddTexture(L"../Data/Bild10.bmp");
    EXPECT_EQ(m.AddTexture(L"../data/BILD10.BMP"), file);
    EXPECT_EQ(m.AddTexture(L"../Data/Bild1"), file);  // prefix of the cached name
    EXPECT_NE(m.AddTexture(L"../Data/Bild10.bmp.old"), file);

    const int builtIn = m.AddTexture(FWBuiltInImageResource(), FWBuiltInImageModule());
    EXPECT_NE(builtIn, file);
    EXPECT_EQ(m.AddTexture(FWBuiltInImageResource(), FWBuiltInImageModule()), builtIn);
    EXPECT_NE(m.AddTexture(FWMakeIntResource(7), FWBuiltInImageModule()), builtIn);
    const int named = m.AddTexture(L"Picture", FWBuiltInImageModule());
    EXPECT_EQ(m.AddTexture(L"picture", FWBuiltInImageModule()), named);
    EXPECT_NE(m.AddTexture(L"Picture", nullptr), named);  // another module

    const FWTextureNode* node = m.GetTextureNode(builtIn);
    EXPECT_FALSE(node->bFileSource);
    EXPECT_EQ(node->nResourceID, 0xFFFF);
    EXPECT_EQ(m.GetTextureNode(named)->nResourceID, 0);
    EXPECT_EQ(std::wstring(m.GetTextureNode(named)->strFilename), L"Picture");
}

// --- device events ------------------------------------------------------------------------------

TEST_F(ResourceTest, EmptyNamesGetNodesOfTheirOwn) {
    // An empty name does not match the existing node 0 but does match the earlier empty node 1,
    // for both textures and fonts.
    CFWDialogResourceManager m;
    ASSERT_EQ(m.AddTexture(L"../Data/Bild1.bmp"), 0);
    ASSERT_EQ(m.AddFont(L"Arial", 14, 400), 0);
    EXPECT_EQ(m.AddTexture(L""), 1);
    EXPECT_EQ(std::wstring(m.GetTextureNode(1)->strFilename), L"");
    EXPECT_EQ(m.AddTexture(L""), 1);
    EXPECT_EQ(m.AddFont(L"", 14, 400), 1);
    EXPECT_EQ(std::wstring(m.GetFontNode(1)->strFace), L"");
    EXPECT_EQ(m.AddFont(L"", 14, 400), 1);
    // A file texture with an empty name: a node without a texture, success.
    MakeDevice();
    EXPECT_EQ(CreateManagerDevice(), S_OK);
    EXPECT_EQ(manager.AddTexture(L""), 1);  // the built-in image is node 0
    EXPECT_EQ(manager.GetTextureNode(1)->pTexture, nullptr);
}

// The unnamed file texture must not fail device creation. Node 0 is the 256 x 256 built-in image
// and font 0 the default font; creation and reset make the sprite and the state block.
TEST_F(ResourceTest, DeviceCreationMakesBuiltInImageFontsAndSprite) {
    dialog.SetTexture(1, L"");  // a file texture without a name
    StartDevice();
    const FWTextureNode* builtIn = dialog.GetTexture(0);
    ASSERT_NE(builtIn, nullptr);
    ASSERT_NE(builtIn->pTexture, nullptr);
    EXPECT_EQ(builtIn->dwWidth, 256u);
    EXPECT_EQ(builtIn->dwHeight, 256u);
    EXPECT_EQ(dialog.GetTexture(1)->pTexture, nullptr);
    ASSERT_NE(dialog.GetFont(0), nullptr);
    EXPECT_NE(dialog.GetFont(0)->pFont, nullptr);
    EXPECT_NE(manager.m_pSprite, nullptr);
    EXPECT_NE(manager.m_pStateBlock, nullptr);
    EXPECT_EQ(manager.GetD3DDevice(), device);
}

// The built-in image (node 0) is made before the missing file fails, and the sprite, made after
// the textures, is not. The fixture still tears the device down because CreateManagerDevice marked
// it started.
TEST_F(ResourceTest, MissingTextureFileFailsDeviceCreationWithMediaNotFound) {
    dialog.SetTexture(1, L"../Data/NoSuchPicture4711.bmp");
    dialog.SetTexture(2, L"");
    MakeDevice();
    EXPECT_EQ(CreateManagerDevice(), FWERR_MEDIANOTFOUND);
    EXPECT_NE(dialog.GetTexture(0)->pTexture, nullptr);  // created before the failure
    EXPECT_EQ(manager.m_pSprite, nullptr);               // not reached
}

TEST_F(ResourceTest, ATextureFileThatDoesNotDecodeFailsWithTheLoadersCodeNotAsMissing) {
    // Empty, garbage, a picture cut short: there, but no picture.
    const std::string dir = ::testing::TempDir();
    // A 16 x 16, 24-bit picture's header with a tenth of its pixels.
    std::string bmp = "BM";
    // Appends v as four bytes, lowest first.
    const auto put32 = [&bmp](uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    // The file size claims the 54-byte header plus 16 × 16 × 3 = 768 pixel bytes, yet only the 76
    // bytes written below follow, about a tenth.
    put32(54 + 768);
    put32(0);
    put32(54);
    put32(40);
    put32(16);
    put32(16);
    put32(1 | 24u << 16);  // planes, bits per pixel
    put32(0);
    put32(768);
    for (int i = 0; i < 4; ++i) put32(0);
    bmp += std::string(76, '\x40');
    const std::string contents[] = {"", "this is not a picture\n", bmp};
    MakeDevice();
    for (size_t k = 0; k < std::size(contents); ++k) {
        const std::string path = dir + "/broken" + std::to_string(k) + ".bmp";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the manager reads it; the empty string leaves an empty file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents[k];
        CFWDialogResourceManager m;
        // A fresh manager with no device yet, so the file is node 0 ahead of any built-in image.
        ASSERT_EQ(m.AddTexture(Utf8ToWide(path).c_str()), 0);
        const HRESULT hr = m.OnCreateDevice(device);
        EXPECT_TRUE(FAILED(hr)) << path;
        EXPECT_NE(hr, FWERR_MEDIANOTFOUND) << path;
        EXPECT_EQ(m.GetTextureNode(0)->pTexture, nullptr);
        // Releasing what the failed creation made lets the device's count fall to 0 at TearDown,
        // which checks that.
        m.OnDestroyDevice();
        std::remove(path.c_str());
    }
}

// Skipped when the data directory is not named in the environment. The search path is cleared
// right after the second SetTexture so later tests do not search there; the texture was already
// created. The same name added again returns the same node.
TEST_F(ResourceTest, TextureFilesAreFoundThroughTheMediaSearch) {
    const char* data = std::getenv("TREVOLIA_TEST_DATA");
    if (data == nullptr) GTEST_SKIP() << "TREVOLIA_TEST_DATA is not set";
    ASSERT_EQ(FWSetMediaSearchPath(Utf8ToWide(std::string(data) + "/images").c_str()), S_OK);
    dialog.SetTexture(1, L"checker.tga");
    StartDevice();
    // Added with a device present: created at once.
    dialog.SetTexture(2, L"checker.tga");  // the same node
    FWSetMediaSearchPath(L"");
    const FWTextureNode* node = dialog.GetTexture(1);
    ASSERT_NE(node->pTexture, nullptr);
    EXPECT_EQ(node->dwWidth, 2u);
    EXPECT_EQ(node->dwHeight, 2u);
    EXPECT_EQ(dialog.GetTexture(2), node);
}

// Losing the device drops only the state block, which the reset recreates; the sprite survives.
// Destroying drops the device, sprite, fonts and textures but keeps every node's description: font
// 1 is still Arial 28/700 and texture 0 keeps its 256 width.
TEST_F(ResourceTest, LostDropsTheStateBlockAndDestroyKeepsTheNodes) {
    dialog.SetFont(1, L"Arial", 28, 700);
    StartDevice();
    manager.OnLostDevice();
    EXPECT_EQ(manager.m_pStateBlock, nullptr);
    EXPECT_NE(manager.m_pSprite, nullptr);
    ASSERT_EQ(manager.OnResetDevice(), S_OK);
    EXPECT_NE(manager.m_pStateBlock, nullptr);
    manager.OnLostDevice();
    manager.OnDestroyDevice();
    EXPECT_EQ(manager.GetD3DDevice(), nullptr);
    EXPECT_EQ(manager.m_pSprite, nullptr);
    ASSERT_EQ(manager.GetFontCount(), 2);
    EXPECT_EQ(manager.GetFontNode(0)->pFont, nullptr);
    EXPECT_EQ(manager.GetFontNode(1)->pFont, nullptr);
    EXPECT_EQ(std::wstring(manager.GetFontNode(1)->strFace), L"Arial");
    EXPECT_EQ(manager.GetFontNode(1)->nWeight, 700);
    EXPECT_EQ(manager.GetTextureNode(0)->pTexture, nullptr);
    EXPECT_EQ(manager.GetTextureNode(0)->dwWidth, 256u);
}

// --- the dialog ring ------------------------------------------------------------------------------

TEST_F(ResourceTest, RegisteredDialogsFormARingInRegistrationOrder) {
    // A second Init of the same dialog adds no entry. Next and previous wrap around the ring. An
    // unregistered dialog links to itself; after removing the first, the last links to the new
    // first, here c to itself. Keyboard input is enabled only for dialogs still registered, so a
    // is left out.
    CFWDialogResourceManager m;
    CFWDialog a, b, c;
    a.Init(&m);
    a.Init(&m);  // twice: still one entry
    b.Init(&m);
    c.Init(&m);
    ASSERT_EQ(m.m_Dialogs.GetSize(), 3);
    EXPECT_EQ(a.GetNextDialog(), &b);
    EXPECT_EQ(b.GetNextDialog(), &c);
    EXPECT_EQ(c.GetNextDialog(), &a);
    EXPECT_EQ(a.GetPrevDialog(), &c);
    EXPECT_EQ(b.GetPrevDialog(), &a);
    EXPECT_EQ(c.GetPrevDialog(), &b);

    m.UnregisterDialog(&b);
    EXPECT_EQ(a.GetNextDialog(), &c);
    EXPECT_EQ(c.GetPrevDialog(), &a);
    EXPECT_EQ(b.GetNextDialog(), &b);
    m.UnregisterDialog(&a);  // the first: the last one links to the new first
    EXPECT_EQ(c.GetNextDialog(), &c);
    m.EnableKeyboardInputForAllDialogs();
    EXPECT_TRUE(c.IsKeyboardInputEnabled());
    EXPECT_FALSE(a.IsKeyboardInputEnabled());
}

// Leaving the block destroys b, and its destructor takes it out of the ring, so a and c link to
// each other.
TEST_F(ResourceTest, DestroyedDialogLeavesTheRing) {
    CFWDialogResourceManager m;
    CFWDialog a, c;
    a.Init(&m);
    {
        CFWDialog b;
        b.Init(&m);
        c.Init(&m);
    }
    ASSERT_EQ(m.m_Dialogs.GetSize(), 2);
    EXPECT_EQ(a.GetNextDialog(), &c);
    EXPECT_EQ(c.GetNextDialog(), &a);
}

// --- blend colours and default elements --------------------------------------------------------

TEST(BlendColorTest, InitStartsHiddenAndBlendMovesTowardsTheState) {
    // Current starts at 0 (the hidden state), not at the given colour.
    FWBlendColor color;
    color.Init(0xFFFFFFFF);
    EXPECT_EQ(color.States[FW_STATE_DISABLED], 0xC8808080u);
    EXPECT_EQ(color.States[FW_STATE_HIDDEN], 0u);
    EXPECT_EQ(color.Current.ToARGB(), 0u);

    // A rate of 0 jumps to the normal state, which holds the colour given to Init.
    color.Blend(FW_STATE_NORMAL, 0.0001f, 0.0f);  // rate 0 jumps
    EXPECT_EQ(color.Current.ToARGB(), 0xFFFFFFFFu);

    color.Init(0xFF000000);
    color.Current = D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f);
    // Each channel keeps 0.7 of its distance to the target per thirtieth of a second: r 1 → 0.7, a
    // 0 → 0.3. Over 2/30 s the factor is 0.7 × 0.7 = 0.49.
    color.Blend(FW_STATE_NORMAL, 1.0f / 30, 0.7f);  // 30 % of the distance left
    EXPECT_NEAR(color.Current.r, 0.7f, 1e-5);
    EXPECT_NEAR(color.Current.a, 0.3f, 1e-5);
    color.Blend(FW_STATE_NORMAL, 2.0f / 30, 0.7f);
    EXPECT_NEAR(color.Current.r, 0.7f * 0.49f, 1e-5);
}

// Each control takes its elements from the dialog's defaults for its type when created: a button
// 2, a combo box 4.
TEST_F(ResourceTest, ControlsCopyTheDefaultElementsOfTheirType) {
    CFWButton* button = nullptr;
    CFWComboBox* combo = nullptr;
    CFWStatic* label = nullptr;
    ASSERT_EQ(dialog.AddButton(1, L"b", 0, 0, 10, 10, 0, false, &button), S_OK);
    ASSERT_EQ(dialog.AddComboBox(2, 0, 0, 100, 20, 0, false, &combo), S_OK);
    ASSERT_EQ(dialog.AddStatic(3, L"s", 0, 0, 10, 10, false, &label), S_OK);

    ASSERT_EQ(button->GetNumElements(), 2);
    EXPECT_EQ(button->GetElement(0)->rcTexture, (RECT{0, 0, 136, 54}));
    EXPECT_EQ(button->GetElement(0)->TextureColor.States[FW_STATE_NORMAL], 0x96FFFFFFu);
    EXPECT_EQ(button->GetElement(0)->dwTextFormat, DT_CENTER | DT_VCENTER);
    EXPECT_EQ(button->GetElement(1)->rcTexture, (RECT{136, 0, 252, 54}));
    EXPECT_EQ(button->GetElement(1)->TextureColor.States[FW_STATE_NORMAL], 0x00FFFFFFu);
    EXPECT_EQ(button->GetElement(1)->TextureColor.States[FW_STATE_MOUSEOVER], 0xA0FFFFFFu);
    EXPECT_EQ(button->GetElement(1)->FontColor.States[FW_STATE_MOUSEOVER], 0xFF000000u);

    ASSERT_EQ(combo->GetNumElements(), 4);
    EXPECT_EQ(combo->GetElement(2)->FontColor.States[FW_STATE_NORMAL], 0xFF000000u);
    EXPECT_EQ(combo->GetElement(2)->dwTextFormat, DT_LEFT | DT_TOP);
    // The inner scroll bar is initialised by the dialog but not in its list.
    ASSERT_EQ(combo->GetScrollBar()->GetNumElements(), 4);
    // The combo box's own scroll bar has its 4 elements, yet the dialog counts only the 3 controls
    // added.
    EXPECT_EQ(combo->GetScrollBar()->GetElement(3)->rcTexture, (RECT{220, 192, 238, 234}));
    EXPECT_EQ(dialog.GetNumControls(), 3);

    EXPECT_EQ(label->GetElement(0)->FontColor.States[FW_STATE_DISABLED], 0xC8C8C8C8u);
    EXPECT_EQ(label->GetElement(0)->rcTexture, (RECT{0, 0, 0, 0}));

    // A replaced default reaches controls created afterwards only.
    CFWElement custom = *dialog.GetDefaultElement(FW_CONTROL_BUTTON, 0);
    custom.rcTexture = RECT{1, 2, 3, 4};
    ASSERT_EQ(dialog.SetDefaultElement(FW_CONTROL_BUTTON, 0, &custom), S_OK);
    ASSERT_EQ(dialog.AddButton(4, L"c", 0, 0, 10, 10, 0, false, &button), S_OK);
    EXPECT_EQ(button->GetElement(0)->rcTexture, (RECT{1, 2, 3, 4}));
    // Button 1, created before the change, keeps the old rectangle.
    EXPECT_EQ(dialog.GetButton(1)->GetElement(0)->rcTexture, (RECT{0, 0, 136, 54}));
}

}  // namespace
}  // namespace gui_test
