// The update check over a slot's UPDATE_INFO and UPDATE_DATA rows: the
// offers it collects, the file it assembles from the hexadecimal blocks and
// their check values, and the installation steps after it, in a folder of
// the target's own.
//
// Input: the offered file's size (32 bits), then its name, release and update
// id (chunks), then blocks until the input ends: a flags byte (bit 0 the row
// is removed, bit 1 it belongs to another update, bit 2 the data chunk is the
// block's bytes and is written as hexadecimal text, bit 3 the check value is
// the block's own), the block id and check value (32 bits each) and the data
// chunk. Beyond the sanitizers: a file is written only when every block of
// the update is whole and they come to the announced size, it holds exactly
// the blocks' bytes in block order, and it never lands outside the folder.
#include "support/FuzzInput.h"
#include "support/Scratch.h"

#include "connection/update/UpdateCheck.h"
#include "core/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

class UpdateRows : public IUpdateSlots {
public:
    int SlotCount() const override { return 1; }
    bool SlotExists(int index) const override { return index == 0; }
    const CObListEx* UpdateInfoRows(int index) const override { return index == 0 ? &info : nullptr; }
    const CObListEx* UpdateDataRows(int index) const override { return index == 0 ? &data : nullptr; }
    QString RemoteServer(int) const override { return QStringLiteral("127.0.0.1:7800"); }
    void SetUpdateDownloadMode(bool) override {}
    bool RequestUpdateData(int) override { return true; }

    CObListEx info;
    CObListEx data;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    CLUpdateInfo offer;
    offer.SIZE = int32_t(in.Word32());
    const QByteArray name = in.Chunk();
    const QByteArray release = in.Chunk();
    const QByteArray id = in.Chunk();
    offer.FILENAME = Cp1251BytesToString(name.constData(), name.size());
    offer.RELEASE = Cp1251BytesToString(release.constData(), release.size());
    offer.UPDATEID = Cp1251BytesToString(id.constData(), id.size());

    std::vector<std::unique_ptr<CLUpdateData>> blocks;
    // The bytes each whole block of the update gives, by block id.
    std::map<int32_t, std::vector<QByteArray>> expected;
    while (!in.Empty()) {
        const uint8_t flags = in.Byte();
        auto block = std::make_unique<CLUpdateData>();
        block->BLOCKID = int32_t(in.Word32());
        block->CRC = int32_t(in.Word32());
        const QByteArray chunk = in.Chunk();
        const QByteArray text = (flags & 4) ? chunk.toHex() : chunk;
        block->DATA = Cp1251BytesToString(text.constData(), text.size());
        if (flags & 8) {
            QByteArray bytes;
            if (block->GetBlockBytes(bytes))
                block->CRC = int32_t(CLUpdateData::CheckValue(bytes));
        }
        block->m_nState = (flags & 1) ? kStateDeleted : 0;
        block->UPDATEID = (flags & 2) ? offer.UPDATEID + u'x' : offer.UPDATEID;
        QByteArray bytes;
        if (block->IsVisible() && block->UPDATEID == offer.UPDATEID)
            expected[block->BLOCKID].push_back(block->IsIntact(&bytes) ? bytes : QByteArray("\x01broken"));
        blocks.push_back(std::move(block));
    }

    QTemporaryDir& root = fuzz::ScratchFolder();
    const QString folder = root.filePath(QStringLiteral("data"));
    QDir(folder).removeRecursively();
    UpdateRows rows;
    rows.info.AddTail(&offer);
    for (const auto& block : blocks)
        rows.data.AddTail(block.get());
    UpdateEnvironment environment;
    environment.updateSlots = &rows;
    environment.programPath = root.filePath(QStringLiteral("vormlink"));
    environment.dataFolder = folder;
    environment.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(10, 30)); };
    environment.versionCaption = QStringLiteral("Vormlink 1.0.100");
    environment.currentSlot = [] { return 0; };
    environment.buildNumber = 100;
    UpdateEntries written;
    CUpdateCheck check(environment, written);

    UpdateEntries offers = check.CollectOffers();
    FUZZ_CHECK(offers.size() <= 1);
    for (auto& entry : offers) {
        const AssemblyResult result = check.Assemble(*entry);
        QByteArray whole;
        bool complete = true;
        for (const auto& [blockId, pieces] : expected) {
            complete = complete && pieces.size() == 1 && pieces.front() != QByteArray("\x01broken");
            whole += pieces.front();
        }
        complete = complete && whole.size() == entry->SIZE;
        if (result != AssemblyResult::Written) {
            FUZZ_CHECK(result == AssemblyResult::WriteFailed || !complete);
            continue;
        }
        FUZZ_CHECK(complete);
        FUZZ_CHECK(CLUpdateInfo::IsPlainFileName(entry->FILENAME));
        QFile file(QDir(folder).filePath(entry->FILENAME));
        FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == whole);
        FUZZ_CHECK(entry->FileData.ToByteArray() == whole);
        FUZZ_CHECK(written.size() == 1);
        if (check.Install())
            FUZZ_CHECK(QFile::exists(check.ScriptPath()));
    }
    // Nothing is ever written beside the folder.
    FUZZ_CHECK(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() <= 1);
    return 0;
}
