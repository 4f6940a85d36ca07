#pragma once
// The thesaurus dialog: the meanings of a word and the synonyms of each; a
// double click on a synonym looks that one up in turn. Replace hands the
// chosen word to whoever asked (when somebody can take it).
#include "platform/spelling/Spelling.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class ThesaurusDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ThesaurusDialog(std::unique_ptr<Thesaurus> thesaurus, QWidget *parent = nullptr);
    ~ThesaurusDialog() override;

    // Looks the word up and fills the lists; false when it is not listed.
    bool lookUp(const std::string &word);
    const std::vector<ThesaurusMeaning> &meanings() const { return m_meanings; }
    // Called with the word of the Replace With box; without it Replace is hidden.
    void setReplaceHandler(std::function<void(const std::string &)> handler);

private:
    QLineEdit *m_lookedUpEdit = nullptr;
    QListWidget *m_meaningsList = nullptr;
    QListWidget *m_synonymsList = nullptr;
    QLineEdit *m_replaceWithEdit = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_lookUpButton = nullptr;
    QPushButton *m_replaceButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    void showSynonyms(int meaning);

    std::unique_ptr<Thesaurus> m_thesaurus;
    std::vector<ThesaurusMeaning> m_meanings;
    std::function<void(const std::string &)> m_replace;
};
