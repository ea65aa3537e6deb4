// Export settings of a table window as the profile holds them (file type,
// row options, automatic export, the HTML page's options and colours, the
// report and workbook file choices), and the export a window then writes with
// them: tab text, CSV, HTML page or workbook of a small securities table.
//
// Input: profile records until the input ends (support/ProfileRecords.h);
// the window is slot 3's SECURITIES, section "AutoExport\03\SECURITIES".
// Whatever the profile says, the file goes to the target's own folder.
// Beyond the sanitizers: the settings read, written back and read again,
// write the same section; an export that says it wrote its file did, and
// the file is never empty.
#include "support/FuzzInput.h"
#include "support/ProfileRecords.h"
#include "support/Replicas.h"
#include "support/Scratch.h"

#include "core/iface/CodeDictionary.h"
#include "tableviews/export/TableExport.h"
#include "tests/support/StandInExportHost.h"
#include "tools/testkit/BlockWriter.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

using fuzz::ScratchProfile;

// The header of a window: one column per field, in field order.
class HeaderSink : public IListSink {
public:
    int HeaderColumnCount() const override { return int(keys.size()); }
    int HeaderColumnKey(int index) const override
    {
        return index >= 0 && index < int(keys.size()) ? keys[size_t(index)] : -1;
    }
    int HeaderColumnOrder(int index) const override { return index; }
    void SetRedraw(bool) override {}
    void ItemsInserted(int, int) override {}
    void ItemsRemoved(int, int) override {}
    void AllItemsRemoved() override {}
    void ItemsChanged(int, int) override {}
    void InvalidateItem(int) override {}
    void InvalidateAll() override {}
    void ItemsReordered() override {}
    int SelectedItem() const override { return -1; }
    void SelectItem(int) override {}
    void EnsureVisible(int) override {}

    std::vector<int> keys;
};

class View : public IExportView {
public:
    CTableBase* Table() const override { return table; }
    CRequestSocket* Slot() const override { return nullptr; }
    int SlotIndex() const override { return 3; }
    int ItemCount() const override { return int(table->GetCount()); }
    CItem* ItemRow(int item) const override { return table->GetAt(item); }
    bool IsItemSelected(int item) const override { return item % 2 == 0; }
    int SelectedCount() const override { return (ItemCount() + 1) / 2; }

    CTableBase* table = nullptr;
};

struct Window {
    Window() : iface(fuzz::BinaryIface()), replicas(*iface, 1)
    {
        for (qsizetype i = 0; i < replicas.Count(); ++i)
            if (replicas.At(i).m_strTableName == QLatin1String("SECURITIES"))
                view.table = &replicas.At(i);
        CTableBase& t = *view.table;
        testkit::BlockWriter w(*iface->FindTable(QStringLiteral("SECURITIES")), false);
        w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"SHORTNAME", "Sber <&>"}, {"SECID", 1}, {"DECIMALS", 2},
                   {"PREVPRICE", 25010}});
        w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "GAZP"}, {"SHORTNAME", "\xc3\xe0\xe7"}, {"SECID", 2},
                   {"DECIMALS", 0}, {"PREVPRICE", -3}});
        w.FullRow({{"SECBOARD", "EQOB"}, {"SECCODE", "SU26"}, {"SECID", 3}, {"DECIMALS", 4}, {"FACEVALUE", 1000.0}});
        const QByteArray block = w.Block();
        const char* cursor = block.constData();
        (void)t.ParseData(cursor, cursor + block.size(), 1);
        const CMicexFields& fields = t.m_pTable->GetOutFields();
        for (qsizetype i = 0; i < fields.GetCount(); ++i) {
            BASEFIELD f;
            f.fieldName = fields.GetAt(i)->m_strName;
            f.id = ResolveFieldCode(t.m_nTableCode, f.fieldName);
            f.caption = f.fieldName.toLower();
            f.format = HDF_STRING | (i % 2 ? HDF_RIGHT : HDF_LEFT);
            f.visible = 1;
            f.key = int32_t(t.m_fields.GetCount());
            t.m_fields.push_back(f);
            sink.keys.push_back(f.key);
        }
        t.AttachView(&sink);
    }
    ~Window() { view.table->DetachView(); }

    std::unique_ptr<CMicexIface> iface;
    fuzz::ReplicaSet replicas;
    HeaderSink sink;
    View view;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    ScratchProfile stored("stored.ini");
    (void)fuzz::WriteProfileRecords(in, *stored);

    static Window* window = new Window;
    StandInExportHost host;
    CTableExport exporter(window->view, host);
    SetAppProfile(stored.get());
    exporter.LoadExportSettings();
    (void)LoadReportFileChoice(QStringLiteral("Reports\\TRADES"));
    (void)LoadReportFileChoice(QStringLiteral("Metastock\\ALL_TRADES"));
    (void)ColorToHtml(exporter.Html.HtmlPageBkg);

    // The settings come back as they were read.
    ScratchProfile written("written.ini");
    SetAppProfile(written.get());
    exporter.SaveExportSettings();
    CTableExport again(window->view, host);
    again.LoadExportSettings();
    ScratchProfile rewritten("rewritten.ini");
    SetAppProfile(rewritten.get());
    again.SaveExportSettings();
    SetAppProfile(nullptr);
    FUZZ_CHECK(written.Bytes() == rewritten.Bytes());

    // The file goes to our folder under the letters and digits of the name's
    // extension.
    QString extension;
    for (const QChar c : ExtensionOf(exporter.PathName).left(8))
        if (c.isLetterOrNumber())
            extension += c;
    const QString path = fuzz::ScratchFolder().filePath(QStringLiteral("export.") + extension);
    QFile::remove(path);
    if (exporter.ExportTable(path, exporter.OptionsWord())) {
        const QFileInfo file(path);
        FUZZ_CHECK(file.exists() && file.size() > 0);
    }
    QFile::remove(path);
    return 0;
}
