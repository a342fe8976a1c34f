// Run-time class records: the document template creates the document, frame and view from their records
// and refuses an object of the wrong kind, since nothing else tells it what it got.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/framework/document.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/view.h"

// Classes with records live outside the anonymous namespace: a record's virtual query is never called
// directly, and the compiler would call it unused.
namespace runtime_class_test {

class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)

// A record without a creation function.
class CTestSheetLike : public CWnd {
  DECLARE_DYNAMIC(CTestSheetLike)
};
IMPLEMENT_DYNAMIC(CTestSheetLike, CWnd)

class CTestView : public CView {
  DECLARE_DYNCREATE(CTestView)

 protected:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CTestView, CView)

}  // namespace runtime_class_test

namespace {

using runtime_class_test::CTestDoc;
using runtime_class_test::CTestSheetLike;
using runtime_class_test::CTestView;

TEST(RuntimeClass, RecordsNameTheClassAndChainToTheRoot) {
  struct Case {
    const CRuntimeClass* record;
    const char* expectedChain;
  };
  const Case cases[] = {
      {RUNTIME_CLASS(CTestDoc), "CTestDoc CDocument CCmdTarget CObject"},
      {RUNTIME_CLASS(CTestView), "CTestView CView CWnd CCmdTarget CObject"},
      {RUNTIME_CLASS(CTestSheetLike), "CTestSheetLike CWnd CCmdTarget CObject"},
  };
  for (const Case& c : cases) {
    std::string chain;
    for (const CRuntimeClass* r = c.record; r != nullptr; r = r->m_pBaseClass) {
      chain += (chain.empty() ? "" : " ") + std::string(r->m_lpszClassName);
    }
    EXPECT_EQ(chain, c.expectedChain);
  }
}

TEST(RuntimeClass, OnlyClassesWithACreationFunctionAreCreatedFromTheirRecord) {
  CObject* doc = RUNTIME_CLASS(CTestDoc)->CreateObject();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetRuntimeClass(), RUNTIME_CLASS(CTestDoc));
  delete doc;

  CObject* view = RUNTIME_CLASS(CTestView)->CreateObject();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetRuntimeClass(), RUNTIME_CLASS(CTestView));
  delete view;

  EXPECT_EQ(RUNTIME_CLASS(CTestSheetLike)->CreateObject(), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CView)->CreateObject(), nullptr);
}

TEST(RuntimeClass, DowncastFollowsTheRecordsOnly) {
  CObject* doc = RUNTIME_CLASS(CTestDoc)->CreateObject();
  EXPECT_EQ(DowncastObject<CDocument>(doc), doc);
  EXPECT_EQ(DowncastObject<CTestDoc>(doc), doc);
  EXPECT_EQ(DowncastObject<CCmdTarget>(doc), doc);
  EXPECT_EQ(DowncastObject<CView>(doc), nullptr);
  EXPECT_EQ(DowncastObject<CFrameWnd>(doc), nullptr);
  EXPECT_EQ(DowncastObject<CDocument>(nullptr), nullptr);
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(doc->IsKindOf(RUNTIME_CLASS(CWnd)));
  delete doc;
}

}  // namespace
