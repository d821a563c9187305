// Where the fuzz targets find the build's data directory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The folder holding the data directory Data: $KX_DATA_DIR/.. (KX_DATA_DIR names the Data folder
// itself), then .. and ., the first whose Data holds Configure.xml; "" when none does.
inline std::string FuzzDataRoot() {
    std::vector<std::string> roots;
    if (const char* env = std::getenv("KX_DATA_DIR")) roots.push_back(std::string(env) + "/..");
    roots.push_back("..");
    roots.push_back(".");
    for (const std::string& r : roots) {
        if (FILE* f = std::fopen((r + "/Data/Configure.xml").c_str(), "rb")) {
            std::fclose(f);
            return r;
        }
    }
    return std::string();
}
