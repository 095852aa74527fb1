// Camera shots of the database: the items of the letter table and the reading of numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "VoDialogEngine.h"

namespace
{
std::string ShotText(const FDialogCamera& Shot)
{
    std::string Text = std::to_string(Shot.Flags) + ":";
    const float* Values = &Shot.Location[0];
    for (int32_t i = 0; i < 12; i++)
    {
        char Number[32];
        std::snprintf(Number, sizeof(Number), " %g", Values[i]);
        Text += Number;
    }
    return Text;
}
}

// Each letter fills its values and sets its flags; later items overwrite earlier ones; other
// letters are ignored; numbers an item lacks are 0.
TEST(DialogCamera, LettersFillTheShot)
{
    static_assert(offsetof(FDialogCamera, TurnRate) - offsetof(FDialogCamera, Location) == 9 * sizeof(float));
    const struct
    {
        const char* Text;
        const char* Shot; // flags: location, rotation, FOV, zoom, dolly, turn
    } Cases[] = {
        {"CAM()", "0: 0 0 0 0 0 0 90 0 0 0 0 0"},
        {"CAM(A:10,-20,30,5,90,-45)", "1: 10 -20 30 5 90 -45 90 0 0 0 0 0"},
        {"CAM(R:1,2,3,4,5,6)", "2: 1 2 3 4 5 6 90 0 0 0 0 0"},
        {"CAM(C:7)", "4: 7 0 0 0 0 0 90 0 0 0 0 0"},
        {"CAM(D:-40)", "8: 0 0 0 0 0 0 90 0 -40 0 0 0"},
        {"CAM(T:0,30,5)", "8: 0 0 0 0 0 0 90 0 0 0 30 5"},
        {"CAM(F:60)", "0: 0 0 0 0 0 0 60 0 0 0 0 0"},
        {"CAM(Z:-5)", "0: 0 0 0 0 0 0 90 -5 0 0 0 0"},
        {"CAM(V:1 H:2)", "48: 0 0 0 0 0 0 90 0 0 0 0 0"},
        {"CAM(V:0 H:0)", "0: 0 0 0 0 0 0 90 0 0 0 0 0"},
        {"CAM(A:1,2,3,4,5,6 D:10 F:50 Z:2)", "9: 1 2 3 4 5 6 50 2 10 0 0 0"},
        {"CAM(A:1,2,3,4,5,6 A:9)", "1: 9 0 0 0 0 0 90 0 0 0 0 0"},
        {"CAM(A:1,2 F:70)", "1: 1 2 0 0 0 0 70 0 0 0 0 0"},
        {"CAM(Q:5 a:3 X:1,2)", "0: 0 0 0 0 0 0 90 0 0 0 0 0"},
        {"CAM(A:1-2,--3,-,4)", "1: 1 0 0 4 0 0 90 0 0 0 0 0"},
        {":5", "0: 0 0 0 0 0 0 90 0 0 0 0 0"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ShotText(FDialogEngine::ParseCameraShot(Case.Text)), Case.Shot) << Case.Text;
}

// A run of more than 31 characters counts with its first 31, saturated to the int range, and
// is consumed whole; a run at the end of the text ends there.
TEST(DialogCamera, LongNumbersSaturateAndNothingReadsPastTheText)
{
    const std::string Nines(40, '9');
    const std::string Minus = "-" + std::string(35, '8');
    const FDialogCamera Big = FDialogEngine::ParseCameraShot(("CAM(A:" + Nines + "," + Minus + ",3)").c_str());
    EXPECT_EQ(Big.Location[0], static_cast<float>(INT_MAX));
    EXPECT_EQ(Big.Location[1], static_cast<float>(INT_MIN));
    EXPECT_EQ(Big.Location[2], 3.0f) << "the rest of a long run is not the next number";
    // The text ends right after the number: the copy below ends exactly there.
    const char Tail[] = {'C', 'A', 'M', '(', 'D', ':', '1', '2'};
    std::vector<char> Exact(Tail, Tail + sizeof(Tail));
    Exact.push_back(0);
    EXPECT_EQ(FDialogEngine::ParseCameraShot(Exact.data()).DollyRate, 12.0f);
    EXPECT_EQ(FDialogEngine::ParseCameraShot("CAM(T:").Flags, CAMF_Move);
}
