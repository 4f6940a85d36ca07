#pragma once
// Pieces shared by the tests of text in the windows: a message service that
// records the boxes but lets the real input box (or, when asked, the real
// message box) come up, and drivers that work those boxes with keys and
// clicks.
#include "foundation/dialogs_driver.h"
#include "support/TestMessages.h"
#include "support/TypeText.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

class UserBoxes : public TestMessages
{
public:
    UserBoxes()
    {
        setMessageService(nullptr);
        m_real = &messageService();
        setMessageService(this);
    }
    // Message boxes are recorded and answered from the queue unless
    // realBoxes is set; then the program's own box comes up.
    bool realBoxes = false;

    QMessageBox::StandardButton show(const MessageRequest &request) override
    {
        if (!realBoxes)
            return TestMessages::show(request);
        shown.push_back(request);
        return m_real->show(request);
    }
    std::optional<std::string> askForText(const std::string &caption, const std::string &prompt,
                                          const std::string &value) override
    {
        queries.push_back(caption + "|" + prompt + "|" + value);
        return m_real->askForText(caption, prompt, value);
    }
    std::optional<std::string> askForPicture(const std::string &caption, const std::string &prompt,
                                             const std::string &value) override
    {
        queries.push_back(caption + "|" + prompt + "|" + value);
        return m_real->askForPicture(caption, prompt, value);
    }

private:
    MessageService *m_real = nullptr;
};

// The next input box gets its text typed over and Enter pressed; what it
// showed before is put in *before when given.
inline void typeIntoNextInputBox(const QString &text, std::shared_ptr<QString> before = {})
{
    whenDialogShows<QInputDialog>([text, before](QInputDialog &d) {
        QLineEdit *edit = d.findChild<QLineEdit *>();
        if (before)
            *before = edit->text();
        retypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// The next message box: its caption and text are kept, and the button is
// clicked.
struct SeenBox
{
    QString caption;
    QString text;
};
inline std::shared_ptr<SeenBox> answerNextMessageBox(QMessageBox::StandardButton button)
{
    auto seen = std::make_shared<SeenBox>();
    whenDialogShows<QMessageBox>([seen, button](QMessageBox &box) {
        seen->caption = box.windowTitle();
        seen->text = box.text();
        QTest::mouseClick(box.button(button), Qt::LeftButton);
    });
    return seen;
}

// Runs a command as the user does: a click on its visible button, or else
// its menu entry.
inline void clickCommand(QWidget &window, QAction *action)
{
    for (QToolButton *b : window.findChildren<QToolButton *>()) {
        if (b->defaultAction() == action && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    action->trigger();
}
