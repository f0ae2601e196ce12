// The page "Status": 31 indicators, each a small outlined mark Shape1(i) with
// its text Label4(i) to the right, in two columns. Nothing ever fills a mark;
// the page shows the texts and the empty marks. Below the page's lower edge,
// and so never seen, lie the button Command2 ("save", no action) and the empty
// label Label11.
#pragma once

#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace vantorel::ui {

class TabPage;

class StatusPage final {
public:
    static constexpr int IndicatorCount = 31;

    explicit StatusPage(TabPage* page);

    QFrame* Shape1(int i) const { return m_marks[static_cast<std::size_t>(i)]; }
    QLabel* Label4(int i) const { return m_texts[static_cast<std::size_t>(i)]; }
    QPushButton* Command2() const { return m_command2; }
    QLabel* Label11() const { return m_label11; }

private:
    std::array<QFrame*, IndicatorCount> m_marks{};
    std::array<QLabel*, IndicatorCount> m_texts{};
    QPushButton* m_command2 = nullptr;
    QLabel* m_label11 = nullptr;
};

} // namespace vantorel::ui
