// TForm3, the legal disclaimer shown modally at every start.
#pragma once

#include <QDialog>

class QLabel;

namespace diskorra::ui {

class PushButton;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    TForm3();

    static const QString kDisclaimerText; // lines separated by "\r"

public slots:
    void Button1Click(); // Cancel
    void Button2Click(); // Accept
    void FormCreate();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    PushButton* Button1;
    PushButton* Button2;
    QLabel* Label1;
};

} // namespace diskorra::ui
