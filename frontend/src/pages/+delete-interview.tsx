import { DeleteInterviewModal } from "@/features/records/delete-interview-modal";

/** The confirmation before a session record is deleted. */
export default DeleteInterviewModal;
