#pragma once
// A group of fields a row class keeps apart from its other members: fields a
// table rarely sends (repo, yield, settlement details of a trade), made when
// the first of them is written, so that a row of the usual fields does not
// carry them. Read, a group never made gives its defaults. A copy of the row
// copies the group.
#include <memory>

template <class Group>
class RowGroup {
public:
    RowGroup() = default;
    RowGroup(const RowGroup& other) : m_group(other.m_group ? new Group(*other.m_group) : nullptr) {}
    RowGroup& operator=(const RowGroup& other)
    {
        if (this == &other)
            return *this;
        if (!other.m_group)
            m_group.reset();
        else if (m_group)
            *m_group = *other.m_group;
        else
            m_group.reset(new Group(*other.m_group));
        return *this;
    }

    // For writing: made when missing.
    Group& Make()
    {
        if (!m_group)
            m_group.reset(new Group());
        return *m_group;
    }
    // For reading: the defaults when never made.
    const Group& View() const
    {
        static const Group defaults;
        return m_group ? *m_group : defaults;
    }
    bool IsMade() const { return m_group != nullptr; }

private:
    std::unique_ptr<Group> m_group;
};
