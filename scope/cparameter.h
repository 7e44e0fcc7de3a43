#pragma once
// The scope's parameter chooser: the displayed groups of the loaded catalogue
// as a tree, each parameter as "P" + group + ":" + index + " - " + name.

#include <QMainWindow>

class Catalogue;
class QTreeWidget;

namespace Ui {
class CParameter;
}

class CParameter : public QMainWindow
{
    Q_OBJECT

public:
    explicit CParameter(QWidget *parent = nullptr);
    ~CParameter() override;

    void LoadParameterTree(const Catalogue &catalogue);
    QTreeWidget *tree() const { return m_tree; }

    // The group number in a group name's second and third characters; 0 when
    // they are not digits ("F01 Motor parameters" is group 1).
    static int GroupOfName(const QString &name);
    static QString ItemText(int group, int index, const QString &name);

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::CParameter *ui;
    QTreeWidget *m_tree;
};
