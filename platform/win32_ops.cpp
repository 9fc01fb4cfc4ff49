// The real binding: every member points at the system function of its name.
#include "platform/win32_ops.h"

void BindWin32Operations(WindowsOps* os) {
  os->GetModuleFileNameA = ::GetModuleFileNameA;
  os->GetModuleFileNameW = ::GetModuleFileNameW;
  os->MultiByteToWideChar = ::MultiByteToWideChar;
  os->WideCharToMultiByte = ::WideCharToMultiByte;
  os->GetLastError = ::GetLastError;
  os->GetSystemDirectoryA = ::GetSystemDirectoryA;
  os->GetCurrentDirectoryA = ::GetCurrentDirectoryA;
  os->CreateFileA = ::CreateFileA;
  os->SetFileInformationByHandle = ::SetFileInformationByHandle;
  os->ReadFile = ::ReadFile;
  os->WriteFile = ::WriteFile;
  os->CloseHandle = ::CloseHandle;
  os->DeleteFileA = ::DeleteFileA;
  os->RemoveDirectoryA = ::RemoveDirectoryA;
  os->GetFileAttributesA = ::GetFileAttributesA;
  os->SetFileAttributesA = ::SetFileAttributesA;
  os->FindFirstFileA = ::FindFirstFileA;
  os->FindNextFileA = ::FindNextFileA;
  os->FindClose = ::FindClose;
  os->RegCreateKeyExA = ::RegCreateKeyExA;
  os->RegOpenKeyExA = ::RegOpenKeyExA;
  os->RegQueryValueExA = ::RegQueryValueExA;
  os->RegQueryValueExW = ::RegQueryValueExW;
  os->RegDeleteValueA = ::RegDeleteValueA;
  os->RegDeleteKeyA = ::RegDeleteKeyA;
  os->RegCloseKey = ::RegCloseKey;
  os->MessageBoxA = ::MessageBoxA;
  os->MessageBoxW = ::MessageBoxW;
  os->GetUserDefaultUILanguage = ::GetUserDefaultUILanguage;
  os->GetModuleHandleA = ::GetModuleHandleA;
  os->CharToOemA = ::CharToOemA;
  os->CompareStringOrdinal = ::CompareStringOrdinal;
  os->wsprintfA = ::wsprintfA;
  os->wsprintfW = ::wsprintfW;
  os->CreateProcessA = ::CreateProcessA;
  os->SetThreadPriority = ::SetThreadPriority;
  os->SetPriorityClass = ::SetPriorityClass;
  os->ResumeThread = ::ResumeThread;
  os->OpenProcessToken = ::OpenProcessToken;
  os->GetTokenInformation = ::GetTokenInformation;
  os->InitializeSecurityDescriptor = ::InitializeSecurityDescriptor;
  os->InitializeAcl = ::InitializeAcl;
  os->AddAccessAllowedAce = ::AddAccessAllowedAce;
  os->SetSecurityDescriptorDacl = ::SetSecurityDescriptorDacl;
  os->SetSecurityDescriptorControl = ::SetSecurityDescriptorControl;
  os->IsDBCSLeadByte = ::IsDBCSLeadByte;
  os->GetCurrentProcessId = ::GetCurrentProcessId;
  os->QueryPerformanceCounter = ::QueryPerformanceCounter;
  os->LoadLibraryExA = ::LoadLibraryExA;
  os->GetProcAddress = ::GetProcAddress;
  os->FreeLibrary = ::FreeLibrary;
}
