// Writes settings into a program folder's profile, for runs of the real program from scripts
// (the soak runs): stillwave_profile_set <program folder> [-n Key=number | -s Key=text]...
// Every key is in "Settings". The profile is loaded first when it exists; "RunTimes" is set to
// at least 1 so the program takes it as an established profile, not a first start.
#include "BuildConfig.h"
#include "app/ProfileFiles.h"
#include "config/ConfigTree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    using namespace stillwave;
    if (argc < 2 || (argc % 2) != 0) {
        std::fprintf(stderr, "usage: %s <program folder> [-n Key=number | -s Key=text]...\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    ConfigTree tree;
    tree.SetFileKey(build::kProfileKey);
    ProfileFiles files(folder);
    if (std::filesystem::exists(files.ProfilePath()))
        files.Load(tree);
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string kind = argv[i];
        const std::string pair = argv[i + 1];
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos || (kind != "-n" && kind != "-s")) {
            std::fprintf(stderr, "bad argument: %s %s\n", kind.c_str(), pair.c_str());
            return 2;
        }
        const std::string key = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        if (kind == "-n")
            tree.SetNumber("Settings", key, static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10)));
        else
            tree.SetString("Settings", key, std::string_view(value));
    }
    std::uint32_t runTimes = 0;
    if (!tree.GetNumber("Settings", "RunTimes", runTimes) || runTimes == 0)
        tree.SetNumber("Settings", "RunTimes", 1);
    std::string failure;
    if (!files.Save(tree, &failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return 0;
}
