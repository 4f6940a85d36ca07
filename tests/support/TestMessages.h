#pragma once
// A message service for tests: records every box and answers from a queue.
#include "platform/widgets/MessageService.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class TestMessages : public MessageService
{
public:
    TestMessages() { setMessageService(this); }
    ~TestMessages() override { setMessageService(nullptr); }

    QMessageBox::StandardButton show(const MessageRequest &request) override
    {
        shown.push_back(request);
        if (!answers.empty()) {
            const QMessageBox::StandardButton a = answers.front();
            answers.pop_front();
            return a;
        }
        if (request.buttons & QMessageBox::Ok)
            return QMessageBox::Ok;
        if (request.buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        return QMessageBox::NoButton;
    }

    // Input boxes: recorded as "caption|prompt|pre-filled value"; answered
    // from `inputs` (nullopt is Cancel), Cancel when it is empty.
    std::optional<std::string> askForText(const std::string &caption, const std::string &prompt,
                                          const std::string &value) override
    {
        queries.push_back(caption + "|" + prompt + "|" + value);
        if (inputs.empty())
            return std::nullopt;
        const std::optional<std::string> a = inputs.front();
        inputs.pop_front();
        return a;
    }

    // The texts of the boxes shown so far.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const auto &r : shown)
            t.push_back(r.text);
        return t;
    }

    std::vector<MessageRequest> shown;
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<std::string> queries;
    std::deque<std::optional<std::string>> inputs;
};
