#pragma once
// The light model of the lists of dialogs: rows of texts with the caller's
// item data, a check state and an image index; columns with heading, format,
// key, tooltip and image. Lists of table rows use their own model instead.
#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class CListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;

    // Rows show a check box in their first cell.
    void SetCheckBoxes(bool on);
    bool HasCheckBoxes() const { return m_checkBoxes; }
    // Cell texts may be edited in place.
    void SetEditable(bool on) { m_editable = on; }
    // Images rows and headings refer to by index.
    void SetImageList(const QList<QPixmap>& images);
    const QList<QPixmap>& ImageList() const { return m_images; }

private:
    struct Column {
        QString heading;
        int format = 0;       // 0 left, 1 right, 2 centred
        QVariant key;
        QString tip;
        int image = -1;
    };
    struct Row {
        QStringList texts;    // as many as were set; missing cells are empty
        QVariant data;
        bool checked = false;
        int image = -1;
        int overlay = 0;
    };

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    QList<QPixmap> m_images;
    bool m_checkBoxes = false;
    bool m_editable = false;
};
