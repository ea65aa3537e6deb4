/*
 * Takes the place of Excel behind the automation wrappers. A Recorder installs a creator whose
 * Application object answers Invoke: it builds a text line, appends it to the log, runs the hook,
 * then returns a child object, a fixed value or an empty Variant. Children get the same CallLog,
 * so calls on different objects end up in one list in the order they were made. The kind given to
 * a child decides how its own calls are named and what it can hand out next.
 */
#pragma once
// A spreadsheet application that records every call made on it and on the
// objects it hands out, one line per call ("Range.Value=12.5",
// "Worksheet.Range(B3,B3)"), and can be told to fail a call. Installed as
// the creator of "Excel.Application" for the life of a Recorder.
#include "platform/spreadsheet/Dispatch.h"
#include "platform/spreadsheet/ExcelWrappers.h"
#include "platform/spreadsheet/OleExceptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fake {

struct CallLog {
    std::vector<std::string> calls;
    // Runs after a call is recorded; may throw to fail it.
    std::function<void(const std::string& call)> onCall;
};

// The name depends on the id alone; the object's kind matters only for an id not listed here.
inline std::string MemberName(const std::string& object, int32_t id)
{
    using namespace ExcelDispId;
    switch (id) {
    case Workbooks: return "Workbooks";
    case Quit: return "Quit";
    case ScreenUpdating: return "ScreenUpdating";
    case Visible: return "Visible";
    case DefaultFilePath: return "DefaultFilePath";
    case Add: return "Add";
    case Count: return "Count";
    case Item: return "Item";
    case Open: return "Open";
    case SaveCopyAs: return "SaveCopyAs";
    case Saved: return "Saved";
    case Sheets: return "Sheets";
    case Name: return "Name";
    case Range: return "Range";
    case Value: return "Value";
    case NumberFormat: return "NumberFormat";
    case Font: return "Font";
    case Resize: return "Resize";
    case Bold: return "Bold";
    case Color: return "Color";
    // An unlisted id still leaves a telling line: if 999 is unlisted, a call of it on a Range is
    // logged as "Range.Range#999".
    default: return object + "#" + std::to_string(id);
    }
}

inline std::string ValueText(const Variant& v)
{
    if (const auto* s = v.If<QString>())
        return s->toStdString();
    if (const auto* b = v.If<bool>())
        return *b ? "true" : "false";
    if (const auto* i = v.If<int16_t>())
        return std::to_string(*i);
    if (const auto* i = v.If<int32_t>())
        return std::to_string(*i);
    if (const auto* i = v.If<int64_t>())
        return std::to_string(*i);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is logged as "0.3".
    if (const auto* d = v.If<double>())
        return QString::number(*d, 'g', 15).toStdString();
    // The prefix keeps a date apart from a plain number: 45000.5 days gives "date:45000.5".
    if (const auto* d = v.If<Variant::DateValue>())
        return "date:" + QString::number(d->days, 'g', 15).toStdString();
    // An empty Variant or an object has no text, so putting an empty value logs "Range.Value=".
    return "";
}

class RecordingObject final : public CDispatchObject {
public:
    RecordingObject(std::shared_ptr<CallLog> log, std::string kind) : m_log(std::move(log)), m_kind(std::move(kind)) {}
    const char* ClassName() const override { return m_kind.c_str(); }

    Variant Invoke(int32_t id, DispatchKind kind, const std::vector<Variant>& args) override
    {
        const std::string member = MemberName(m_kind, id);
        std::string line = m_kind + "." + member;
        if (kind == DispatchKind::PropertyPut) {
            line += "=" + (args.empty() ? std::string() : ValueText(args.back()));
        } else if (!args.empty() && !(args.size() == 1 && args[0].IsEmpty())) {
            // A lone empty argument counts as none ("Workbooks.Add"), but among several an empty
            // one keeps its place: "(,B3)".
            line += "(";
            for (size_t i = 0; i < args.size(); ++i)
                line += (i ? "," : "") + ValueText(args[i]);
            line += ")";
        }
        // Logged before the hook runs, so a call the hook fails by throwing is still in the list,
        // and no child is made for it.
        m_log->calls.push_back(line);
        if (m_log->onCall)
            m_log->onCall(line);
        const std::string child = ChildOf(member, kind);
        if (!child.empty())
            return Variant::Object(ObjectRef<AutomationObject>(new RecordingObject(m_log, child)));
        if (kind == DispatchKind::PropertyGet && member == "Visible")
            return Variant::Bool(false);
        return {};
    }

private:
    std::string ChildOf(const std::string& member, DispatchKind kind) const
    {
        // A put hands out nothing, even for a member that yields an object when read.
        if (kind == DispatchKind::PropertyPut)
            return {};
        if (member == "Workbooks")
            return "Workbooks";
        // Item depends on the collection it is called on: a Workbook from Workbooks, a Worksheet
        // from Sheets.
        if (member == "Add" || (member == "Item" && m_kind == "Workbooks"))
            return "Workbook";
        if (member == "Sheets")
            return "Sheets";
        if (member == "Item" && m_kind == "Sheets")
            return "Worksheet";
        if (member == "Range" || member == "Resize")
            return "Range";
        if (member == "Font")
            return "Font";
        return {};
    }

    std::shared_ptr<CallLog> m_log;
    std::string m_kind;
};

// Installs the recording application for its lifetime; `available` false
// makes creation fail as on a machine without the application.
class Recorder {
public:
    explicit Recorder(bool available = true) : log(std::make_shared<CallLog>())
    {
        // The lambda holds its own reference to the log and none to the Recorder. A refused
        // creation is logged too; "Create" lines do not pass through onCall.
        SetDispatchCreator([log = log, available](const QString& progId) -> ObjectRef<CDispatchObject> {
            log->calls.push_back("Create " + progId.toStdString());
            if (!available)
                return nullptr;
            return ObjectRef<CDispatchObject>(new RecordingObject(log, "Application"));
        });
    }
    // Clears the creator and does not put back an earlier one, so the lifetimes of two Recorders
    // must not overlap.
    ~Recorder() { SetDispatchCreator(nullptr); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The calls whose line begins with one of the prefixes, in order.
    std::vector<std::string> Calls(std::initializer_list<const char*> prefixes = {}) const
    {
        std::vector<std::string> out;
        for (const std::string& c : log->calls) {
            // No prefixes selects every line.
            bool take = prefixes.size() == 0;
            // Only a match at position 0 counts: "Range" takes "Range.Value=12.5" but not
            // "Worksheet.Range(B3,B3)".
            for (const char* p : prefixes)
                take = take || c.rfind(p, 0) == 0;
            if (take)
                out.push_back(c);
        }
        return out;
    }

    std::shared_ptr<CallLog> log;
};

} // namespace fake
