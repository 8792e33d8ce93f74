// The step figures: each draws its own content inside the same frame, marks the one
// element to click, keeps its texts verbatim, and narrows without cutting.
#include <gtest/gtest.h>

#include <QApplication>

#include "../../../ui/TestSupport.h"
#include "../../QtApplication.h"
#include "app/views/webfilter/StepFigure.h"

namespace kestrova::app {
namespace {
namespace stepfiguretest {

using Element = StepFigure::Element;

// Measures each guidance figure twice: as a pure layout, a list of elements with rectangles and
// texts for a given width, and as the widget that paints it. The tests call the static
// StepFigure::layout() first and check positions, texts and the single picked element there, then
// build a StepFigure for the same case and hold its height and pixels against that layout. The
// helper below collects the non-empty texts in drawing order, so reordering elements fails the
// comparison just as a changed word does.
std::vector<QString> texts(const StepFigure::Layout& layout) {
    std::vector<QString> found;
    for (const Element& element : layout.elements) {
        if (!element.text.isEmpty()) {
            found.push_back(element.text);
        }
    }
    return found;
}

class StepFigureTest : public ::testing::Test {
protected:
    // Qt needs its application object before a widget is built or text is measured, so the fixture
    // provides it ahead of every test body.
    StepFigureTest() { testing::ensureApplication(); }
};

TEST_F(StepFigureTest, EachFigureDrawsItsOwnContentAndMarksOneElement) {
    const struct {
        GuidanceFigure figure;
        const char* name;
        std::vector<QString> texts;
        QString marked;  // empty: the switch
    } cases[] = {
        {GuidanceFigure::passwordPrompt,
         "password-prompt",
         {"Authentication Required", "Authentication is required to install Kestrova's web filter",
          "Password", "Cancel", "Authenticate"},
         "Authenticate"},
        {GuidanceFigure::startPrompt,
         "start-prompt",
         {"Authentication Required", "Authentication is required to start 'kestrova-filter.service'.",
          "Password", "Cancel", "Authenticate"},
         "Authenticate"},
        {GuidanceFigure::serviceStatus,
         "service-status",
         {"Kestrova Web Filter", "kestrova-filter.service"},
         ""},
    };
    for (const auto& c : cases) {
        const double width = 484;
        const StepFigure::Layout layout = StepFigure::layout(c.figure, width);
        EXPECT_EQ(texts(layout), c.texts) << c.name;
        std::vector<const Element*> marked;
        // The frame less its inset on all four sides. The height comes from the layout itself, so
        // an element that outgrows the computed height fails here.
        const QRectF content(StepFigure::inset, StepFigure::inset, width - 2 * StepFigure::inset,
                             layout.height - 2 * StepFigure::inset);
        for (const Element& element : layout.elements) {
            if (element.picked) {
                marked.push_back(&element);
            }
            // The 0.01 margin absorbs floating-point rounding, so an element lying exactly on the
            // inset still counts as inside.
            EXPECT_TRUE(content.adjusted(-0.01, -0.01, 0.01, 0.01).contains(element.rect))
                << c.name << " " << element.text.toStdString();
        }
        // Fatal on purpose: front() below needs at least one entry.
        ASSERT_EQ(marked.size(), 1u) << c.name;
        EXPECT_EQ(marked.front()->text, c.marked) << c.name;

        StepFigure figure(c.figure);
        // Widget heights are whole numbers, so a fractional layout height rounds up: 120.4 would
        // need 121, as 120 would cut the last row.
        EXPECT_EQ(figure.heightForWidth(int(width)), int(std::ceil(layout.height)));
        EXPECT_TRUE(figure.testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(figure.focusPolicy(), Qt::NoFocus);
        const QImage image =
            test::render(figure, QSize(int(width), figure.heightForWidth(int(width))),
                         QStringLiteral("step-figure-%1").arg(QString::fromUtf8(c.name)));
        // A correct layout alone would pass the checks above; this one needs the widget to have
        // really painted over its ground colour.
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgb()), 1000) << c.name;
    }
}

TEST_F(StepFigureTest, NarrowFiguresWrapThePromptAndKeepTheSwitchAtTheEdge) {
    const auto wide = StepFigure::layout(GuidanceFigure::passwordPrompt, 484);
    const auto narrow = StepFigure::layout(GuidanceFigure::passwordPrompt, 200);
    EXPECT_GT(narrow.height, wide.height);
    const auto prompt = [](const StepFigure::Layout& layout) {
        return std::find_if(layout.elements.begin(), layout.elements.end(),
                            [](const Element& e) { return e.wraps; })
            ->rect;
    };
    EXPECT_GT(prompt(narrow).height(), prompt(wide).height());
    // The buttons stay at the trailing edge.
    EXPECT_NEAR(narrow.elements.back().rect.right(), 200 - StepFigure::inset, 0.01);

    // The same rule at both widths: the switch ends at 484 or 160 less the inset, however little
    // room the name is left.
    for (const double width : {484.0, 160.0}) {
        const auto service = StepFigure::layout(GuidanceFigure::serviceStatus, width);
        const Element& toggle = service.elements.back();
        ASSERT_EQ(toggle.kind, Element::Kind::toggle);
        EXPECT_NEAR(toggle.rect.right(), width - StepFigure::inset, 0.01) << width;
        const Element& name = service.elements[1];
        // The name has to give way to the switch, leaving a gap of at least 8 between them, less
        // the rounding margin.
        EXPECT_GE(toggle.rect.left() - name.rect.right(), 8 - 0.01) << width;
    }
}

}  // namespace stepfiguretest
}  // namespace
}  // namespace kestrova::app
