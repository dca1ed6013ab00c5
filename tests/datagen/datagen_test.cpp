/*
 * Checks the data generator from several sides. Two builds must give identical, non-empty bytes in
 * the same order under exactly the 38 expected names. Writing the folder twice must leave the same
 * files and nothing else. A target beneath a plain file must fail with a message naming the target
 * and leave that file untouched. The folder the build placed beside the program must match fresh
 * output. A parameterised suite reads each effect's text and checks its uniform declarations and
 * uses, its two pass stages and the absence of a version line.
 */
#include "tools/datagen/datagen.h"
#include "tools/datagen/effects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, so a
// comparison against expected bytes fails instead of throwing.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // The name joins the run's random seed and the current test's name, so each test in a run
        // gets its own folder. remove_all first clears anything left by an earlier run with the
        // same seed.
        m_path = fs::temp_directory_path() /
                 ("trevolia_datagen_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Two effects, one mesh per cell of a 3x3x3 grid coded xyz with the centre 222 left out (26
// meshes), and ten pictures. For example x=1, y=3, z=2 gives "c132.x".
std::set<std::string> ExpectedNames() {
    std::set<std::string> names = {"shadowmap.fx", "Vexaloid.fx"};
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y)
            for (int z = 1; z <= 3; ++z)
                if (x * 100 + y * 10 + z != 222) names.insert("c" + std::to_string(x * 100 + y * 10 + z) + ".x");
    for (int n = 1; n <= 10; ++n) names.insert("Bild" + std::to_string(n) + ".bmp");
    return names;
}

TEST(DataFiles, TheWholeSetTwiceByteForByte) {
    std::vector<datagen::DataFile> first = datagen::BuildDataFiles(), second = datagen::BuildDataFiles();
    std::set<std::string> names;
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        names.insert(first[i].name);
        // The lists are compared index by index, so the build order must be stable as well as the
        // bytes.
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_EQ(first[i].bytes, second[i].bytes) << first[i].name;
        EXPECT_FALSE(first[i].bytes.empty());
    }
    EXPECT_EQ(names, ExpectedNames());
    // The total is 2 + 26 + 10 = 38. Because the name set must also equal the 38 expected names, a
    // duplicate name would fail here.
    EXPECT_EQ(first.size(), 38u);
}

TEST(DataFiles, WritingAFolderTwiceGivesTheSameFiles) {
    TempFolder temp;
    const fs::path folder = temp.Path() / "Data";
    std::string error;
    ASSERT_TRUE(datagen::WriteDataFolder(folder.string(), &error)) << error;
    std::map<std::string, std::vector<uint8_t>> firstRun;
    // Snapshots the first run's contents by file name, before the second write goes into the now
    // existing folder.
    for (const auto& entry : fs::directory_iterator(folder)) firstRun[entry.path().filename()] = ReadFile(entry.path());
    ASSERT_TRUE(datagen::WriteDataFolder(folder.string(), &error)) << error;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename();
        names.insert(name);
        EXPECT_EQ(ReadFile(entry.path()), firstRun[name]) << name;
    }
    // Matching the exact name set catches any stray file that the second write leaves behind.
    EXPECT_EQ(names, ExpectedNames()) << "no temporary files left behind";
}

TEST(DataFiles, AnUnwritableFolderIsAnErrorWithAMessage) {
    TempFolder temp;
    const fs::path blocker = temp.Path() / "file";
    // A plain file stands where a parent folder is needed, so creating anything beneath it must
    // fail.
    std::ofstream(blocker) << "not a folder";
    std::string error;
    EXPECT_FALSE(datagen::WriteDataFolder((blocker / "Data").string(), &error));
    EXPECT_NE(error.find("Data"), std::string::npos) << error;
    EXPECT_FALSE(datagen::WriteEmbeddedImageSource((blocker / "image.cpp").string(), &error));
    // The blocking file still holds its twelve bytes, so neither failed write replaced or altered
    // it.
    EXPECT_EQ(ReadFile(blocker), (std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l', 'd', 'e', 'r'}));
}

TEST(DataFiles, TheBuildPlacedTheCurrentDataBesideTheProgram) {
    // TREVOLIA_DATA_DIR comes from the build. Data left stale beside the program fails here file
    // by file.
    const fs::path folder = TREVOLIA_DATA_DIR;
    for (const datagen::DataFile& file : datagen::BuildDataFiles())
        EXPECT_EQ(ReadFile(folder / file.name), file.bytes) << (folder / file.name);
}

// The effects: every parameter the program sets is a uniform that the code
// uses beyond its declaration (unused uniforms are dropped by the compiler,
// and setting them by name would fail), and the technique's passes name
// existing code blocks.
struct EffectCase {
    // Used only to name the test instance in output.
    const char* name;
    // Returns the effect's source text.
    std::string (*text)();
    // Returns the names of the uniforms the program sets on this effect.
    const std::vector<std::string>& (*parameters)();
};
// gtest calls this to print the parameter, so failures show the effect's name instead of raw
// struct bytes.
void PrintTo(const EffectCase& effect, std::ostream* os) { *os << effect.name; }

class Effect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(Effect, DeclaresAndUsesEveryParameterInTechniqueRenderScene) {
    const std::string text = GetParam().text();
    // Line comments are stripped before uses are counted, so a name mentioned only in a comment
    // does not count as a use. Declarations are still searched in the full text.
    const std::string code = std::regex_replace(text, std::regex("//[^\n]*"), "");
    EXPECT_NE(text.find("\ntechnique RenderScene\n"), std::string::npos);
    for (const std::string& p : GetParam().parameters()) {
        std::regex declaration("\nuniform (mat4|vec4|sampler2D) " + p + ";");
        EXPECT_TRUE(std::regex_search(text, declaration)) << p;
        // The surrounding character classes stop matches inside longer identifiers. For g_mWorld,
        // the text "g_mWorldView" does not match, because 'V' is a letter.
        std::regex use("[^a-zA-Z_]" + p + "[^a-zA-Z_0-9]");
        auto uses = std::distance(std::sregex_iterator(code.begin(), code.end(), use), std::sregex_iterator());
        // The declaration itself is one match, so at least two matches means at least one real
        // use.
        EXPECT_GE(uses, 2) << p << ": declared and used";
    }
    // Captures each pass's stage and block name. The loop then requires a block header such as
    // "vertex Name <<" standing on its own line.
    std::regex pass(R"((vertex|fragment) = (\w+);)");
    int stages = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pass); it != std::sregex_iterator(); ++it, ++stages)
        EXPECT_NE(text.find("\n" + (*it)[1].str() + " " + (*it)[2].str() + " <<\n"), std::string::npos) << it->str();
    // Across the whole text there must be exactly one vertex assignment and one fragment
    // assignment in total.
    EXPECT_EQ(stages, 2);
    EXPECT_NE(text.find("out vec4 out_Color;"), std::string::npos);
    EXPECT_EQ(text.find("#version"), std::string::npos) << "the loader adds the version line";
}

// The lambda names each instance after its effect, so the instances appear as shadowmap and
// Vexaloid.
INSTANTIATE_TEST_SUITE_P(
    BothEffects, Effect,
    ::testing::Values(EffectCase{"shadowmap", datagen::ShadowmapEffect, datagen::ShadowmapParameters},
                      EffectCase{"Vexaloid", datagen::VexaloidEffect, datagen::VexaloidParameters}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
