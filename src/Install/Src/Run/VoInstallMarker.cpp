/*
 * Writes and checks the marker of a finished install: the version tag, which is all the check
 * compares, then the stamp lines.
 */
#include "VoInstallEntry.h"

#include "VoInstall.h"

#include <fstream>

bool IsGameDataInstalled(const std::filesystem::path& MarkerPath)
{
    std::ifstream Marker(MarkerPath);
    std::string Line;
    if (!std::getline(Marker, Line))
        return false;
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' '))
        Line.pop_back();
    return Line == InstallVersionTag;
}

bool WriteInstallMarker(const std::filesystem::path& MarkerPath, const std::vector<std::string>& StampLines)
{
    std::ofstream Marker(MarkerPath, std::ios::binary | std::ios::trunc);
    Marker << InstallVersionTag << '\n';
    for (const std::string& Line : StampLines)
        Marker << Line << '\n';
    // Closing flushes the buffer, so a full disk may show in fail() only after this.
    Marker.close();
    return !Marker.fail();
}
