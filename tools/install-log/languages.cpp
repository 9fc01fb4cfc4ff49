// The box texts of each language. This file is UTF-8 and compiled as such
// (GCC and clang read UTF-8 by default; MSVC is given /utf-8): the literals
// are UTF-16, as the configuration stores them. The French texts are the
// exe's own (uninstall/messages.h); the host tests hold them to it.
#include "tools/install-log/languages.h"

namespace {

bool SameTag(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Each entry: error text and title, confirmation format (%s: the program
// name) and title, rights text and title, leftover format (%s: the install
// folder) and title, closing text and title, files-in-use format (%s: the
// programs that hold them, or the program) and title; then description and
// product. The files-in-use texts name the Retry and Cancel buttons as the
// system's own box labels them in that language.
const UninstallerLanguage kUninstallerLanguages[] = {
    {"fr", "French", 0x040C,
     {u"Programme non supprimé",
      u"Erreur !!!",
      u"Etes-vous sûr de supprimer complètement %s et tous ses composants ?",
      u"Confirmez la suppression de fichier",
      u"Ce programme a été installé à partir d'un compte administrateur. Vous devez vous "
      u"connecter à l'aide d'un compte ayant les mêmes droits pour le désinstaller.",
      u"Erreur !!!",
      u"Tous les fichiers associés à ce programme n'ont pas pu être supprimés. Consultez le "
      u"dossier '%s' pour trouver la liste des fichiers ajoutés après l'installation.",
      u"Tous les fichiers n'ont pas été supprimés",
      u"Le programme a été supprimé.",
      u"Programme supprimé",
      u"Des fichiers de ce programme sont en cours d'utilisation. Fermez %s, puis cliquez sur "
      u"Réessayer, ou cliquez sur Annuler pour conserver le programme.",
      u"Fichiers en cours d'utilisation"},
     u"Désinstallation du programme", u"Désinstallation"},
    {"en", "English", 0x0409,
     {u"The program was not removed.",
      u"Error",
      u"Are you sure you want to completely remove %s and all of its components?",
      u"Confirm Uninstall",
      u"This program was installed from an administrator account. To uninstall it, sign in "
      u"with an account that has the same rights.",
      u"Error",
      u"Some files associated with this program could not be removed. Check the folder "
      u"\"%s\" for files that were added after the installation.",
      u"Not All Files Were Removed",
      u"The program has been removed.",
      u"Program Removed",
      u"Some files of this program are in use. Close %s, then click Retry, or click Cancel to "
      u"keep the program.",
      u"Files in Use"},
     u"Program uninstaller", u"Uninstaller"},
    {"de", "German", 0x0407,
     {u"Das Programm wurde nicht entfernt.",
      u"Fehler",
      u"Möchten Sie %s und alle zugehörigen Komponenten wirklich vollständig entfernen?",
      u"Deinstallation bestätigen",
      u"Dieses Programm wurde mit einem Administratorkonto installiert. Melden Sie sich zum "
      u"Deinstallieren mit einem Konto an, das über dieselben Rechte verfügt.",
      u"Fehler",
      u"Einige zu diesem Programm gehörende Dateien konnten nicht entfernt werden. Im Ordner "
      u"„%s“ finden Sie die Dateien, die nach der Installation hinzugefügt wurden.",
      u"Nicht alle Dateien wurden entfernt",
      u"Das Programm wurde entfernt.",
      u"Programm entfernt",
      u"Einige Dateien dieses Programms werden verwendet. Schließen Sie %s, und klicken Sie "
      u"dann auf „Wiederholen“, oder klicken Sie auf „Abbrechen“, um das Programm zu behalten.",
      u"Dateien in Verwendung"},
     u"Programmdeinstallation", u"Deinstallationsprogramm"},
    {"es", "Spanish", 0x0C0A,
     {u"No se ha desinstalado el programa.",
      u"Error",
      u"¿Está seguro de que desea desinstalar por completo %s y todos sus componentes?",
      u"Confirmar desinstalación",
      u"Este programa se instaló desde una cuenta de administrador. Para desinstalarlo, "
      u"inicie sesión con una cuenta que tenga los mismos derechos.",
      u"Error",
      u"No se pudieron quitar algunos archivos asociados a este programa. Compruebe en la "
      u"carpeta \"%s\" los archivos que se agregaron después de la instalación.",
      u"No se quitaron todos los archivos",
      u"El programa se ha desinstalado.",
      u"Programa desinstalado",
      u"Algunos archivos de este programa están en uso. Cierre %s y haga clic en Reintentar, o "
      u"haga clic en Cancelar para conservar el programa.",
      u"Archivos en uso"},
     u"Desinstalación del programa", u"Desinstalador"},
    {"it", "Italian", 0x0410,
     {u"Il programma non è stato rimosso.",
      u"Errore",
      u"Rimuovere completamente %s e tutti i relativi componenti?",
      u"Conferma disinstallazione",
      u"Questo programma è stato installato da un account amministratore. Per disinstallarlo, "
      u"accedere con un account che disponga degli stessi diritti.",
      u"Errore",
      u"Non è stato possibile rimuovere alcuni file associati a questo programma. Controllare "
      u"nella cartella \"%s\" i file aggiunti dopo l'installazione.",
      u"Non tutti i file sono stati rimossi",
      u"Il programma è stato rimosso.",
      u"Programma rimosso",
      u"Alcuni file di questo programma sono in uso. Chiudere %s e fare clic su Riprova, oppure "
      u"fare clic su Annulla per mantenere il programma.",
      u"File in uso"},
     u"Disinstallazione del programma", u"Programma di disinstallazione"},
    {"nl", "Dutch", 0x0413,
     {u"Het programma is niet verwijderd.",
      u"Fout",
      u"Weet u zeker dat u %s en alle bijbehorende onderdelen volledig wilt verwijderen?",
      u"Verwijderen bevestigen",
      u"Dit programma is geïnstalleerd met een beheerdersaccount. Meld u aan met een account "
      u"dat dezelfde rechten heeft om het te verwijderen.",
      u"Fout",
      u"Sommige bestanden van dit programma kunnen niet worden verwijderd. In de map '%s' "
      u"vindt u de bestanden die na de installatie zijn toegevoegd.",
      u"Niet alle bestanden zijn verwijderd",
      u"Het programma is verwijderd.",
      u"Programma verwijderd",
      u"Sommige bestanden van dit programma zijn in gebruik. Sluit %s en klik op Opnieuw "
      u"proberen, of klik op Annuleren om het programma te behouden.",
      u"Bestanden in gebruik"},
     u"Programma verwijderen", u"Verwijderprogramma"},
    {"pt-BR", "Portuguese (Brazil)", 0x0416,
     {u"O programa não foi removido.",
      u"Erro",
      u"Tem certeza de que deseja remover completamente %s e todos os seus componentes?",
      u"Confirmar desinstalação",
      u"Este programa foi instalado por uma conta de administrador. Para desinstalá-lo, "
      u"entre com uma conta que tenha os mesmos direitos.",
      u"Erro",
      u"Não foi possível remover alguns arquivos associados a este programa. Verifique na "
      u"pasta \"%s\" os arquivos adicionados após a instalação.",
      u"Nem todos os arquivos foram removidos",
      u"O programa foi removido.",
      u"Programa removido",
      u"Alguns arquivos deste programa estão em uso. Feche %s e clique em Tentar novamente, ou "
      u"clique em Cancelar para manter o programa.",
      u"Arquivos em uso"},
     u"Desinstalação do programa", u"Desinstalador"},
    {"pt-PT", "Portuguese (Portugal)", 0x0816,
     {u"O programa não foi removido.",
      u"Erro",
      u"Tem a certeza de que pretende remover completamente %s e todos os respetivos "
      u"componentes?",
      u"Confirmar desinstalação",
      u"Este programa foi instalado a partir de uma conta de administrador. Para o "
      u"desinstalar, inicie sessão com uma conta que tenha os mesmos direitos.",
      u"Erro",
      u"Não foi possível remover alguns ficheiros associados a este programa. Consulte na "
      u"pasta \"%s\" os ficheiros adicionados após a instalação.",
      u"Nem todos os ficheiros foram removidos",
      u"O programa foi removido.",
      u"Programa removido",
      u"Alguns ficheiros deste programa estão a ser utilizados. Feche %s e clique em Repetir, "
      u"ou clique em Cancelar para manter o programa.",
      u"Ficheiros em utilização"},
     u"Desinstalação do programa", u"Desinstalador"},
    {"pl", "Polish", 0x0415,
     {u"Program nie został usunięty.",
      u"Błąd",
      u"Czy na pewno chcesz całkowicie usunąć program %s i wszystkie jego składniki?",
      u"Potwierdzanie odinstalowania",
      u"Ten program został zainstalowany z konta administratora. Aby go odinstalować, "
      u"zaloguj się na konto z takimi samymi uprawnieniami.",
      u"Błąd",
      u"Nie można usunąć niektórych plików skojarzonych z tym programem. W folderze „%s” "
      u"znajdziesz pliki dodane po instalacji.",
      u"Nie wszystkie pliki zostały usunięte",
      u"Program został usunięty.",
      u"Program usunięty",
      u"Niektóre pliki tego programu są w użyciu. Zamknij %s, a następnie kliknij przycisk "
      u"Ponów próbę lub kliknij przycisk Anuluj, aby zachować program.",
      u"Pliki w użyciu"},
     u"Dezinstalator programu", u"Dezinstalator"},
    {"ru", "Russian", 0x0419,
     {u"Программа не удалена.",
      u"Ошибка",
      u"Вы действительно хотите полностью удалить программу %s и все ее компоненты?",
      u"Подтверждение удаления",
      u"Эта программа была установлена с учетной записи администратора. Чтобы удалить ее, "
      u"войдите в систему с учетной записью, имеющей такие же права.",
      u"Ошибка",
      u"Не удалось удалить некоторые файлы этой программы. Файлы, добавленные после "
      u"установки, находятся в папке «%s».",
      u"Удалены не все файлы",
      u"Программа удалена.",
      u"Удаление завершено",
      u"Некоторые файлы этой программы используются. Закройте %s и нажмите кнопку «Повторить» "
      u"или нажмите кнопку «Отмена», чтобы не удалять программу.",
      u"Файлы используются"},
     u"Удаление программы", u"Программа удаления"},
    {"cs", "Czech", 0x0405,
     {u"Program nebyl odebrán.",
      u"Chyba",
      u"Opravdu chcete zcela odebrat program %s a všechny jeho součásti?",
      u"Potvrzení odinstalace",
      u"Tento program byl nainstalován z účtu správce. Chcete-li jej odinstalovat, přihlaste "
      u"se pomocí účtu se stejnými oprávněními.",
      u"Chyba",
      u"Některé soubory přidružené k tomuto programu nelze odebrat. Soubory přidané po "
      u"instalaci najdete ve složce „%s“.",
      u"Nebyly odebrány všechny soubory",
      u"Program byl odebrán.",
      u"Odinstalace dokončena",
      u"Některé soubory tohoto programu se používají. Zavřete %s a klikněte na tlačítko "
      u"Opakovat, nebo klikněte na tlačítko Storno, chcete-li program ponechat.",
      u"Soubory se používají"},
     u"Odinstalace programu", u"Odinstalační program"},
    {"sv", "Swedish", 0x041D,
     {u"Programmet har inte tagits bort.",
      u"Fel",
      u"Vill du ta bort %s och alla dess komponenter helt?",
      u"Bekräfta avinstallation",
      u"Programmet installerades från ett administratörskonto. Logga in med ett konto som "
      u"har samma behörighet om du vill avinstallera det.",
      u"Fel",
      u"Vissa filer som hör till programmet kunde inte tas bort. I mappen ”%s” finns filer "
      u"som lades till efter installationen.",
      u"Alla filer har inte tagits bort",
      u"Programmet har tagits bort.",
      u"Avinstallationen är klar",
      u"Vissa filer i programmet används. Stäng %s och klicka sedan på Försök igen, eller "
      u"klicka på Avbryt om du vill behålla programmet.",
      u"Filer används"},
     u"Avinstallation av programmet", u"Avinstallationsprogram"},
    {"tr", "Turkish", 0x041F,
     {u"Program kaldırılmadı.",
      u"Hata",
      u"%s ve tüm bileşenlerini tamamen kaldırmak istediğinizden emin misiniz?",
      u"Kaldırmayı Onayla",
      u"Bu program bir yönetici hesabından yüklendi. Kaldırmak için aynı haklara sahip bir "
      u"hesapla oturum açın.",
      u"Hata",
      u"Bu programla ilişkili bazı dosyalar kaldırılamadı. Yüklemeden sonra eklenen dosyalar "
      u"için \"%s\" klasörünü denetleyin.",
      u"Tüm dosyalar kaldırılmadı",
      u"Program kaldırıldı.",
      u"Kaldırma Tamamlandı",
      u"Bu programın bazı dosyaları kullanımda. Şu programları kapatın: %s. Ardından Yeniden "
      u"Dene'yi tıklatın veya programı korumak için İptal'i tıklatın.",
      u"Dosyalar Kullanımda"},
     u"Program kaldırma", u"Kaldırma programı"},
    {"ja", "Japanese", 0x0411,
     {u"プログラムは削除されませんでした。",
      u"エラー",
      u"%s とそのすべてのコンポーネントを完全に削除しますか?",
      u"アンインストールの確認",
      u"このプログラムは管理者アカウントでインストールされました。アンインストールするには、"
      u"同じ権限を持つアカウントでサインインしてください。",
      u"エラー",
      u"このプログラムに関連する一部のファイルを削除できませんでした。インストール後に追加"
      u"されたファイルについては、フォルダー '%s' を確認してください。",
      u"一部のファイルが削除されませんでした",
      u"プログラムは削除されました。",
      u"アンインストールの完了",
      u"このプログラムの一部のファイルが使用中です。%s を閉じてから [再試行] をクリックしてください。プログラムを削除しない場合は [キャンセル] をクリックしてください。",
      u"使用中のファイル"},
     u"プログラムのアンインストール", u"アンインストーラー"},
    {"ko", "Korean", 0x0412,
     {u"프로그램이 제거되지 않았습니다.",
      u"오류",
      u"%s 및 모든 구성 요소를 완전히 제거하시겠습니까?",
      u"제거 확인",
      u"이 프로그램은 관리자 계정으로 설치되었습니다. 제거하려면 같은 권한이 있는 계정으로 "
      u"로그인하십시오.",
      u"오류",
      u"이 프로그램과 관련된 일부 파일을 제거할 수 없습니다. 설치 후 추가된 파일은 '%s' "
      u"폴더에서 확인하십시오.",
      u"일부 파일이 제거되지 않음",
      u"프로그램이 제거되었습니다.",
      u"제거 완료",
      u"이 프로그램의 일부 파일이 사용 중입니다. %s을(를) 닫은 다음 [다시 시도]를 클릭하십시오. 프로그램을 유지하려면 [취소]를 클릭하십시오.",
      u"사용 중인 파일"},
     u"프로그램 제거", u"제거 프로그램"},
    {"zh-CN", "Chinese (Simplified)", 0x0804,
     {u"程序未被删除。",
      u"错误",
      u"确实要完全删除 %s 及其所有组件吗？",
      u"确认卸载",
      u"此程序是使用管理员帐户安装的。若要卸载此程序，请使用具有相同权限的帐户登录。",
      u"错误",
      u"无法删除与此程序关联的部分文件。请在文件夹“%s”中查看安装后添加的文件。",
      u"未删除所有文件",
      u"已删除该程序。",
      u"程序已删除",
      u"此程序的部分文件正在使用中。请关闭 %s，然后单击“重试”；若要保留此程序，请单击“取消”。",
      u"文件正在使用"},
     u"程序卸载", u"卸载程序"},
    {"zh-TW", "Chinese (Traditional)", 0x0404,
     {u"程式未被移除。",
      u"錯誤",
      u"確定要完全移除 %s 及其所有元件嗎？",
      u"確認解除安裝",
      u"此程式是使用系統管理員帳戶安裝的。若要解除安裝此程式，請使用具有相同權限的帳戶登入。",
      u"錯誤",
      u"無法移除與此程式相關的部分檔案。請在資料夾「%s」中查看安裝後新增的檔案。",
      u"並未移除所有檔案",
      u"已移除此程式。",
      u"程式已移除",
      u"此程式的部分檔案正在使用中。請關閉 %s，然後按一下 [重試]；若要保留此程式，請按一下 [取消]。",
      u"檔案正在使用中"},
     u"程式解除安裝", u"解除安裝程式"},
};

const std::size_t kUninstallerLanguageCount =
    sizeof kUninstallerLanguages / sizeof kUninstallerLanguages[0];

const UninstallerLanguage* FindLanguage(std::string_view tag) {
  for (const UninstallerLanguage& language : kUninstallerLanguages) {
    if (SameTag(language.tag, tag)) return &language;
  }
  return nullptr;
}

const UninstallerLanguage* FindLanguage(WORD id) {
  for (const UninstallerLanguage& language : kUninstallerLanguages) {
    if (language.id == id) return &language;
  }
  return nullptr;
}

const UninstallerLanguage& DefaultLanguage() { return kUninstallerLanguages[0]; }
