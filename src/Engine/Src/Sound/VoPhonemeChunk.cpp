// Walker 3: the phoneme chunk "phnm" of a WAVE file, read into a sound's lip-sync text and
// words. Every count is checked against the end of the chunk before anything is read or
// allocated for it.
#include "VoSoundFormat.h"

#include "VoSoundBytes.h"

using namespace SoundBytes;

namespace
{
constexpr uint32_t WORD_NAME_SIZE = 32;
constexpr uint32_t WORD_HEADER_SIZE = WORD_NAME_SIZE + 8 + 4 + 4 + 4; // name, unread, start, end, count
constexpr uint32_t PHONEME_SIZE = 14;                                 // text, code, unread, time
constexpr uint32_t PHONEME_TEXT_SIZE = 4;
constexpr int32_t WORDS_GROW_BY = 10;

// The text of a fixed-size field: its bytes up to the first zero.
Y3DSTRING FieldText(const uint8_t* Field, uint32_t Size)
{
    Y3DSTRING Text;
    for (uint32_t i = 0; i < Size && Field[i]; i++)
        Text += static_cast<char>(Field[i]);
    return Text;
}

// Reads the chunk's data [Pos, End); false when a count runs past End.
class FPhonemeChunkReader
{
public:
    FPhonemeChunkReader(const uint8_t* InData, uint64_t InPos, uint64_t InEnd) : Data(InData), Pos(InPos), End(InEnd) {}

    bool Read(Y3DSTRING& Text, Y3DTARRAY<FPhonemeWord>& Words)
    {
        int32_t TextLength = 0;
        if (!ReadCount(TextLength, 1))
            return false;
        Text = FieldText(Data + Pos, static_cast<uint32_t>(TextLength));
        Pos += static_cast<uint64_t>(TextLength);
        int32_t WordCount = 0;
        if (!ReadCount(WordCount, WORD_HEADER_SIZE))
            return false;
        Words.Init(WORDS_GROW_BY, 0);
        Words.Reserve(WordCount);
        for (int32_t i = 0; i < WordCount; i++)
        {
            FPhonemeWord Word;
            if (!ReadWord(Word))
                return false;
            Words.Add(Word);
        }
        return true;
    }

private:
    // A signed count of records of at least RecordSize bytes each, which must fit before End.
    bool ReadCount(int32_t& Count, uint32_t RecordSize)
    {
        if (Pos + 4 > End)
            return false;
        Count = static_cast<int32_t>(Read32(Data, Pos));
        Pos += 4;
        return Count >= 0 && uint64_t(Count) * RecordSize <= End - Pos;
    }

    bool ReadWord(FPhonemeWord& Word)
    {
        if (Pos + WORD_HEADER_SIZE - 4 > End)
            return false;
        Word.Name = FieldText(Data + Pos, WORD_NAME_SIZE);
        Word.Start = ReadFloat(Data, Pos + WORD_NAME_SIZE + 8);
        Word.End = ReadFloat(Data, Pos + WORD_NAME_SIZE + 12);
        Pos += WORD_HEADER_SIZE - 4;
        int32_t PhonemeCount = 0;
        if (!ReadCount(PhonemeCount, PHONEME_SIZE))
            return false;
        Word.Phonemes.Reserve(PhonemeCount);
        for (int32_t i = 0; i < PhonemeCount; i++, Pos += PHONEME_SIZE)
        {
            FPhoneme Phoneme;
            Phoneme.Text = FieldText(Data + Pos, PHONEME_TEXT_SIZE);
            Phoneme.Code = Read16(Data, Pos + PHONEME_TEXT_SIZE);
            Phoneme.Time = ReadFloat(Data, Pos + PHONEME_TEXT_SIZE + 2 + 4);
            Word.Phonemes.Add(Phoneme);
        }
        return true;
    }

    const uint8_t* Data;
    uint64_t Pos;
    uint64_t End;
};
}

bool ReadPhonemes(const uint8_t* Data, uint32_t Size, Y3DSTRING& Text, Y3DTARRAY<FPhonemeWord>& Words)
{
    if (Size <= 9)
        return true;
    const uint64_t Limit = RiffLimit(Data, Size);
    for (uint64_t Pos = 12; Pos + 8 <= Limit; Pos += 8 + uint64_t(Read32(Data, Pos + 4)))
    {
        if (!IsId(Data, Pos, "phnm"))
            continue;
        const uint64_t Stored = Pos + 8 + uint64_t(Read32(Data, Pos + 4));
        FPhonemeChunkReader Reader(Data, Pos + 8, Stored < Limit ? Stored : Limit);
        if (Reader.Read(Text, Words))
            return true;
        Text.Empty();
        Words.Init(WORDS_GROW_BY, 0);
        return false;
    }
    return true;
}
