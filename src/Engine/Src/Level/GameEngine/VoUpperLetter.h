// The yes and no letters are compared upper-cased: a to z only, as the localised words are.
#pragma once

inline char UpperLetter(char Letter)
{
    return Letter >= 'a' && Letter <= 'z' ? static_cast<char>(Letter - 'a' + 'A') : Letter;
}
