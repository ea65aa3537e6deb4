#pragma once
// The upgrade a gateway offers at login (WM_SLOT_NEWVERSION, at most once a
// run): the offer, the download of the installer, the backup of the program
// and the script "Upgrade.bat", all in the data folder. The installer is a
// program for Windows: nothing here runs it or the script. The user is told
// where they are, the slot connects again and the terminal keeps running.
#include <QString>

class IUpdaterShell;

// The name the offer gives the product: string 1006, the product's own
// name, as the title bar and About show it.
QString UpgradeProductName();
// The offer's text, in Russian when the language is "RUS".
QString UpgradeOfferText(const QString& language, const QString& product, const QString& build, int offeredBuild);
// The "Read more..." address of an "UpgradeInfo" text: trimmed, and
// "client_api" appended when its first "/" or "#" is its last character.
QString UpgradeInfoAddress(const QString& info);
// The lines of "Upgrade.bat" for the running program file's bare name.
QString UpgradeScriptText(const QString& runningName);

// The handler of WM_SLOT_NEWVERSION for the slot; nothing without one.
void OfferTerminalUpgrade(int slot, IUpdaterShell& shell);
