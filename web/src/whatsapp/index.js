// WhatsApp click-to-chat links that carry a receipt or a balance reminder.

/**
 * The click-to-chat site. Only the path (the phone's digits) and the query
 * parameter `text` are fixed by the link's form; the host is our choice.
 */
export const HOST_WHATSAPP = 'https://wa.me';

/**
 * The click-to-chat link for a phone number and a message. The phone keeps
 * its digits only, a leading "0" becoming the country code 62; without
 * digits the link opens WhatsApp with the message and no chat chosen.
 * @param {string | number | null | undefined} phone
 * @param {string} text
 * @returns {string}
 */
export function whatsappLink(phone, text) {
  let digit = String(phone ?? '').replace(/[^0-9]/g, '');
  if (digit.startsWith('0')) digit = `62${digit.slice(1)}`;
  return `${HOST_WHATSAPP}/${digit}?text=${encodeURIComponent(String(text ?? ''))}`;
}
