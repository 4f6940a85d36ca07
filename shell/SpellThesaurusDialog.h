#pragma once
// The thesaurus dialog: the meanings of a word and the synonyms of each; a
// double click on a synonym looks that one up in turn. Replace hands the
// chosen word to whoever asked (when somebody can take it).
#include "platform/Spelling.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TThesaurusDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TThesaurusDialog(std::unique_ptr<Thesaurus> thesaurus, QWidget *parent = nullptr);
    ~TThesaurusDialog() override;

    // Looks the word up and fills the lists; false when it is not listed.
    bool lookUp(const std::string &word);
    const std::vector<ThesaurusMeaning> &meanings() const { return m_meanings; }
    // Called with the word of the Replace With box; without it Replace is hidden.
    void setReplaceHandler(std::function<void(const std::string &)> handler);

    QLineEdit *edt_LookedUp = nullptr;
    QListWidget *lb_Meanings = nullptr;
    QListWidget *lb_Synonyms = nullptr;
    QLineEdit *edt_ReplaceWith = nullptr;
    QLabel *lbl_Status = nullptr;
    QPushButton *btn_LookUp = nullptr;
    QPushButton *btn_Replace = nullptr;
    QPushButton *btn_Close = nullptr;

private:
    void showSynonyms(int meaning);

    std::unique_ptr<Thesaurus> m_thesaurus;
    std::vector<ThesaurusMeaning> m_meanings;
    std::function<void(const std::string &)> m_replace;
};
