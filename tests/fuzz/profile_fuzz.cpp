// Values of the profile as start-up and a slot read them: the application's
// "Initialization", "Security" and "Events" values, a slot's settings, and
// the floats and dates kept as raw bytes.
//
// Input: profile records until the input ends (support/ProfileRecords.h),
// written into a fresh profile that is then read. Beyond the
// sanitizers: a date read is the caller's default or lies in the years 100
// to 9999; and what a read gives, written back and read again, writes the
// same profile (a value read is one the reader accepts).
#include "support/FuzzInput.h"
#include "support/ProfileRecords.h"

#include "app/AppSettings.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"

namespace {

using fuzz::ScratchProfile;

void ReadApplication(const CProfile& profile, AppSettings& settings)
{
    ReadAppearance(profile, settings);
    ReadSlotCounts(profile, settings);
    ReadAppValues(profile, settings);
    ReadSecurity(profile, settings);
    ReadEvents(profile, settings);
    ReadModes(profile, settings);
}

// Reads the slot's settings from the profile and writes them into another.
void CopySlot(CProfile& from, CProfile& to, int slot)
{
    CRequestSocket session;
    session.m_nSlot = slot;
    SetAppProfile(&from);
    session.LoadSettings();
    SetAppProfile(&to);
    session.SaveSettings();
    SetAppProfile(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    ScratchProfile stored("stored.ini");
    const std::vector<fuzz::ProfileEntry> entries = fuzz::WriteProfileRecords(in, *stored);

    const QDateTime fallback(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (const fuzz::ProfileEntry& e : entries) {
        const QDateTime date = GetProfileDateTime(*stored, e.section, e.entry, fallback);
        FUZZ_CHECK(date == fallback || (date.isValid() && date.date().year() >= 100 && date.date().year() <= 9999));
        (void)GetProfileFloat(*stored, e.section, e.entry, 1.5f);
    }

    AppSettings first;
    ReadApplication(*stored, first);
    ScratchProfile written("written.ini");
    WriteAppSettings(*written, first);
    AppSettings second;
    ReadApplication(*written, second);
    ScratchProfile again("again.ini");
    WriteAppSettings(*again, second);
    FUZZ_CHECK(written.Bytes() == again.Bytes());

    // A slot's settings ("Initialization\01" and the like). Reading marks
    // the profile read from (its "Documents" section), so each file is taken
    // before it is read.
    ScratchProfile slotWritten("slot-written.ini");
    CopySlot(*stored, *slotWritten, 1);
    const QByteArray slotBytes = slotWritten.Bytes();
    ScratchProfile slotAgain("slot-again.ini");
    CopySlot(*slotWritten, *slotAgain, 1);
    FUZZ_CHECK(slotBytes == slotAgain.Bytes());
    return 0;
}
