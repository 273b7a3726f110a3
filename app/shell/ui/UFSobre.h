#pragma once
// The about box: the product's long name and this build's version and build number.

#include <QDialog>
#include <QImage>

class QLabel;

class TFSobre : public QDialog {
    Q_OBJECT
public:
    explicit TFSobre(QWidget *AParent = nullptr);

    // The picture at the left of the box.
    static QImage Imagem();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void FormShow();

    QLabel *Image1;
    QLabel *Label1;
    QLabel *lb_sistema;
    QLabel *lb_versao;
};
